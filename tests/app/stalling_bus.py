"""A session bus that stalls part of the way. It takes connections and,
after DELAY seconds, answers the greeting with "OK <guid>". With STEP
"greeting" it never answers again: a daemon that stalled after the
handshake's first step. With STEP "name" it answers the rest of the
handshake (Hello) and every call but one at once, and never the request
for a well-known name (RequestName): a daemon that stalls later. That
request, once made, is marked by a file SOCKET_PATH.asked.
usage: stalling_bus.py SOCKET_PATH DELAY STEP"""
import os
import socket
import struct
import sys
import threading
import time

path, delay, step = sys.argv[1], float(sys.argv[2]), sys.argv[3]
try:
    os.unlink(path)
except FileNotFoundError:
    pass
listener = socket.socket(socket.AF_UNIX)
listener.bind(path)
listener.listen(64)


def pad(data, to):
    return data + b"\0" * (-len(data) % to)


def reply(serial, to, body_signature=b"", body=b""):
    """A method return (little-endian) to the call of serial `to`."""
    fields = b""
    for code, signature, value in [(5, b"u", struct.pack("<I", to))] + (
            [(8, b"g", bytes([len(body_signature)]) + body_signature + b"\0")] if body_signature else []):
        fields = pad(fields, 8) + bytes([code, 1]) + signature + b"\0"
        if signature == b"u":
            fields = pad(fields, 4)
        fields += value
    header = b"l\x02\x01\x01" + struct.pack("<III", len(body), serial, len(fields)) + fields
    return pad(header, 8) + body


def string(text):
    return struct.pack("<I", len(text)) + text + b"\0"


def member_of(message):
    """The member a message calls, from its header fields."""
    fields_length = struct.unpack_from("<I", message, 12)[0]
    at, end = 16, 16 + fields_length
    while at < end:
        at += -at % 8
        code, signature_length = message[at], message[at + 1]
        signature = message[at + 2:at + 2 + signature_length]
        at += 3 + signature_length
        if signature in (b"s", b"o"):
            at += -at % 4
            length = struct.unpack_from("<I", message, at)[0]
            value = message[at + 4:at + 4 + length]
            at += 5 + length
            if code == 3:
                return value
        elif signature == b"u":
            at += -at % 4 + 4
        elif signature == b"g":
            at += 2 + message[at]
        else:
            return b""
    return b""


def serve(connection):
    data = b""
    while b"\r\n" not in data:
        more = connection.recv(4096)
        if not more:
            return
        data += more
    time.sleep(delay)
    connection.sendall(b"OK 0123456789abcdef0123456789abcdef\r\n")
    if step == "greeting":
        while connection.recv(4096):
            pass
        return
    data = data[data.index(b"\r\n") + 2:]
    # The rest of the lines, up to BEGIN.
    while True:
        while b"\r\n" not in data:
            more = connection.recv(4096)
            if not more:
                return
            data += more
        line, data = data.split(b"\r\n", 1)
        if line == b"BEGIN":
            break
        connection.sendall(b"AGREE_UNIX_FD\r\n" if line == b"NEGOTIATE_UNIX_FD" else b"ERROR\r\n")
    serial = 1
    while True:
        while len(data) < 16 or len(data) < message_length(data):
            more = connection.recv(4096)
            if not more:
                return
            data += more
        length = message_length(data)
        message, data = data[:length], data[length:]
        kind, caller = message[1], struct.unpack_from("<I", message, 8)[0]
        if kind != 1 or message[2] & 1:
            continue  # not a method call, or no reply wanted
        member = member_of(message)
        if member == b"RequestName":
            open(path + ".asked", "w").close()
            continue  # never answered
        serial += 1
        if member == b"Hello":
            connection.sendall(reply(serial, caller, b"s", string(b":1.42")))
        else:
            connection.sendall(reply(serial, caller))


def message_length(data):
    body_length, _, fields_length = struct.unpack_from("<III", data, 4)
    return 16 + fields_length + (-(16 + fields_length) % 8) + body_length


while True:
    accepted, _ = listener.accept()
    threading.Thread(target=serve, args=(accepted,), daemon=True).start()
