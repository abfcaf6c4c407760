#pragma once

#include "foundations/money.h"

// The three rates in pounds per minute, as the rates file holds them.
struct Rates
{
    Money standard;
    Money evening;
    Money weekend;
};
