"""A session bus that takes connections and answers the greeting, after
DELAY seconds, with "OK <guid>", and then never answers again: a daemon
that stalled after the handshake's first step.
usage: stalling_bus.py SOCKET_PATH [DELAY]"""
import os
import socket
import sys
import threading
import time

path = sys.argv[1]
delay = float(sys.argv[2]) if len(sys.argv) > 2 else 0.0
try:
    os.unlink(path)
except FileNotFoundError:
    pass
listener = socket.socket(socket.AF_UNIX)
listener.bind(path)
listener.listen(64)


def serve(connection):
    greeting = b""
    while b"\r\n" not in greeting:
        more = connection.recv(256)
        if not more:
            return
        greeting += more
    time.sleep(delay)
    connection.sendall(b"OK 0123456789abcdef0123456789abcdef\r\n")
    while connection.recv(4096):
        pass


while True:
    accepted, _ = listener.accept()
    threading.Thread(target=serve, args=(accepted,), daemon=True).start()
