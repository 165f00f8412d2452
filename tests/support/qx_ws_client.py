#!/usr/bin/python3
"""A websocket client for the tests, on Debian's python3-websockets.

Arguments: the URL, and optionally an Origin to send. Events, one JSON line
each: open, refused (status), msg (text; binary as len, the first 16 bytes as
"head" in hex, "uniform" when every pixel word equals the first and "sha", the
SHA-256 of its bytes), closed
(code). Commands, one JSON line each on standard input:
  {"cmd": "send", "text": "..."}   a text message
  {"cmd": "flood", "text": "...", "count": 3000}   that many copies, back to back
  {"cmd": "sendrawtext", "hex": "ff"}   a text frame of exactly these bytes (UTF-8 or not)
  {"cmd": "rawtextconnections", "hex": "ff", "count": 300}   that many further
      connections to the URL, one after the other, each sending one such frame
      and waiting for its end: a "rawclosed" event (code) for each
  {"cmd": "close"}                 close the connection
  {"cmd": "stall", "texts": [...], "gap_ms": 250}   a further connection, of a
      plain socket with a small receive buffer, that sends these text messages
      (gap_ms apart) and then never reads: a "stalled" event once all are sent
  {"cmd": "stallend"}   reads that connection until the server ends it: a
      "stallended" event (bytes read, and whether it ended with a reset)
  {"cmd": "rawbig", "size": 17825792}   a further connection that sends one text
      frame of that many bytes whole before it reads anything, then reads: a
      "rawbig" event ("sent" true when the whole frame went out, "code" the
      status of the server's close frame, or null when none came)
  {"cmd": "rawhandshake", "version": "12"}   a handshake asking for that
      Sec-WebSocket-Version (none when null): a "handshake" event with the
      answer's HTTP "status" and its Sec-WebSocket-Version ("version")
"""
import asyncio
import base64
import hashlib
import json
import os
import socket
import struct
import sys
import time
import urllib.parse

import websockets
import websockets.frames


def emit(obj):
    sys.stdout.write(json.dumps(obj) + "\n")
    sys.stdout.flush()


async def receive(ws):
    try:
        async for message in ws:
            if isinstance(message, bytes):
                first = message[:4]
                emit({"ev": "msg", "len": len(message), "head": message[:16].hex(),
                      "uniform": message == first * (len(message) // 4),
                      "sha": hashlib.sha256(message).hexdigest()})
            else:
                emit({"ev": "msg", "text": message, "len": len(message)})
    except websockets.ConnectionClosed:
        pass
    emit({"ev": "closed", "code": ws.close_code})


# Plain-socket connections: they read exactly what the test says, and no more.
stalled = []


def raw_open(url, version="13", rcvbuf=None):
    """A socket with a handshake sent for version (none when None); the
    answer's status line and headers, as a dictionary with "status"."""
    parts = urllib.parse.urlsplit(url)
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    if rcvbuf is not None:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, rcvbuf)
    sock.settimeout(60)
    sock.connect((parts.hostname, parts.port))
    key = base64.b64encode(os.urandom(16)).decode()
    request = ("GET %s HTTP/1.1\r\nHost: %s:%d\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               "Sec-WebSocket-Key: %s\r\n" % (parts.path or "/", parts.hostname, parts.port, key))
    if version is not None:
        request += "Sec-WebSocket-Version: %s\r\n" % version
    sock.sendall((request + "\r\n").encode())
    head = b""
    while b"\r\n\r\n" not in head:
        byte = sock.recv(1)
        if not byte:
            break
        head += byte
    lines = head.decode(errors="replace").split("\r\n")
    answer = {"status": int(lines[0].split()[1]) if len(lines[0].split()) > 1 else 0}
    for line in lines[1:]:
        if ":" in line:
            name, value = line.split(":", 1)
            answer[name.strip().lower()] = value.strip()
    return sock, answer


def raw_frame_header(opcode, length):
    """A client frame's header with a zero mask, so the payload goes as it is."""
    if length < 126:
        head = bytes([0x80 | opcode, 0x80 | length])
    elif length < 65536:
        head = bytes([0x80 | opcode, 0x80 | 126]) + struct.pack(">H", length)
    else:
        head = bytes([0x80 | opcode, 0x80 | 127]) + struct.pack(">Q", length)
    return head + b"\0\0\0\0"


def raw_stall(url, texts, gap_ms):
    sock, _ = raw_open(url, rcvbuf=4096)
    for i, text in enumerate(texts):
        data = text.encode()
        sock.sendall(raw_frame_header(0x1, len(data)) + data)
        if gap_ms and i + 1 < len(texts):
            time.sleep(gap_ms / 1000.0)
    stalled.append(sock)


def raw_stall_end():
    sock = stalled.pop()
    total = 0
    reset = False
    try:
        while True:
            data = sock.recv(1 << 20)
            if not data:
                break
            total += len(data)
    except ConnectionResetError:
        reset = True
    sock.close()
    return {"ev": "stallended", "bytes": total, "reset": reset}


def raw_big(url, size):
    sock, _ = raw_open(url)
    sent = True
    try:
        sock.sendall(raw_frame_header(0x1, size))
        chunk = b"x" * (1 << 20)
        left = size
        while left > 0:
            piece = chunk[:min(left, len(chunk))]
            sock.sendall(piece)
            left -= len(piece)
    except OSError:
        sent = False
    code = None
    data = b""
    try:
        while len(data) < 4:
            more = sock.recv(4096)
            if not more:
                break
            data += more
    except OSError:
        pass
    if len(data) >= 4 and data[0] & 0x0F == 0x8:
        code = struct.unpack(">H", data[2:4])[0]
    sock.close()
    return {"ev": "rawbig", "sent": sent, "code": code}


def raw_handshake(url, version):
    sock, answer = raw_open(url, version=version)
    sock.close()
    return {"ev": "handshake", "status": answer["status"], "version": answer.get("sec-websocket-version")}


async def connect(url, origin):
    return await websockets.connect(url, origin=origin, max_size=2 ** 22, ping_interval=None)


async def raw_text_connections(url, origin, data, count):
    for _ in range(count):
        other = await connect(url, origin)
        await other.write_frame(True, websockets.frames.OP_TEXT, data)
        await other.wait_closed()
        emit({"ev": "rawclosed", "code": other.close_code})


async def commands(ws, url, origin):
    loop = asyncio.get_running_loop()
    # Commands carry whole messages, up to the server's 512 KB and beyond.
    reader = asyncio.StreamReader(limit=2 ** 23)
    await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
    while True:
        line = await reader.readline()
        if not line:
            return
        cmd = json.loads(line)
        try:
            if cmd["cmd"] == "send":
                await ws.send(cmd["text"])
            elif cmd["cmd"] == "flood":
                for _ in range(cmd["count"]):
                    await ws.send(cmd["text"])
            elif cmd["cmd"] == "sendrawtext":
                await ws.write_frame(True, websockets.frames.OP_TEXT, bytes.fromhex(cmd["hex"]))
            elif cmd["cmd"] == "rawtextconnections":
                await raw_text_connections(url, origin, bytes.fromhex(cmd["hex"]), cmd["count"])
            elif cmd["cmd"] == "close":
                await ws.close()
            elif cmd["cmd"] == "stall":
                await loop.run_in_executor(None, raw_stall, url, cmd["texts"], cmd.get("gap_ms", 0))
                emit({"ev": "stalled"})
            elif cmd["cmd"] == "stallend":
                emit(await loop.run_in_executor(None, raw_stall_end))
            elif cmd["cmd"] == "rawbig":
                emit(await loop.run_in_executor(None, raw_big, url, cmd["size"]))
            elif cmd["cmd"] == "rawhandshake":
                emit(await loop.run_in_executor(None, raw_handshake, url, cmd.get("version")))
            emit({"ev": "done", "cmd": cmd["cmd"]})
        except websockets.ConnectionClosed:
            emit({"ev": "error", "what": "closed during " + cmd["cmd"]})


async def main():
    origin = sys.argv[2] if len(sys.argv) > 2 else None
    try:
        ws = await connect(sys.argv[1], origin)
    except websockets.InvalidStatusCode as e:
        emit({"ev": "refused", "status": e.status_code})
        return
    except (OSError, websockets.InvalidHandshake) as e:
        emit({"ev": "refused", "status": 0, "what": str(e)})
        return
    emit({"ev": "open"})
    await asyncio.gather(receive(ws), commands(ws, sys.argv[1], origin))


asyncio.run(main())
