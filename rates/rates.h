#pragma once

#include "foundations/money.h"

// The three rates in pounds per minute, as the rates file holds them.
struct Rates
{
    Money standard;
    Money evening;
    Money weekend;

    // In the file's order: standard, evening, weekend.
    Money &operator[](int i) { return i == 0 ? standard : i == 1 ? evening : weekend; }
    Money operator[](int i) const { return i == 0 ? standard : i == 1 ? evening : weekend; }
    friend bool operator==(const Rates &, const Rates &) = default;
};
