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
"""
import asyncio
import hashlib
import json
import sys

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
