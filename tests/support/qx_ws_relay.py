#!/usr/bin/python3
"""A websocket relay for the tests, on Debian's python3-websockets.

Listens on a free loopback port and prints "PORT <n>". Then every event is one
JSON line on standard output, and every line on standard input is one JSON
command:
  {"cmd": "send", "text": "..."}            a text message to the open connection
  {"cmd": "sendhex", "hex": "a1..."}         a binary message
  {"cmd": "sendfrags", "parts": ["a", "b"]}  one text message in fragments
  {"cmd": "sendsize", "size": 9000}          a text message of that many bytes
  {"cmd": "sendrawtext", "hex": "c3a9"}      a text frame of exactly these bytes (UTF-8 or not)
  {"cmd": "sendraw", "hex": "817f..."}       these bytes on the connection as they are (a forged frame)
  {"cmd": "flood", "text": "...", "count": 3000}  that many copies, back to back
  {"cmd": "reject", "status": 401, "retry_after": "30"}  refuse handshakes
  {"cmd": "accept"}                          take handshakes again
  {"cmd": "close"}                           close the open connection
  {"cmd": "fulltext"}                        report long texts whole from now on
Events: handshake (path, headers), rejected, open, msg (text, or binary as hex;
len, and "pattern" when the text is the a..z test pattern), closed (code).
"""
import asyncio
import http
import json
import sys

import websockets
import websockets.frames

state = {"reject": None, "conn": None, "fulltext": False}


def emit(obj):
    sys.stdout.write(json.dumps(obj) + "\n")
    sys.stdout.flush()


def is_pattern(text):
    return all(ord(c) == 97 + (i % 26) for i, c in enumerate(text))


async def process_request(path, headers):
    emit({"ev": "handshake", "path": path, "headers": {k: v for k, v in headers.raw_items()}})
    rej = state["reject"]
    if rej is not None:
        extra = []
        if rej.get("retry_after") is not None:
            extra.append(("Retry-After", rej["retry_after"]))
        emit({"ev": "rejected", "status": rej["status"]})
        return http.HTTPStatus(rej["status"]), extra, b"refused\n"
    return None


async def handler(ws, path=None):
    state["conn"] = ws
    emit({"ev": "open"})
    try:
        async for message in ws:
            if isinstance(message, bytes):
                emit({"ev": "msg", "hex": message.hex(), "len": len(message)})
            elif len(message) > 4096 and not state["fulltext"]:
                emit({"ev": "msg", "len": len(message), "pattern": is_pattern(message)})
            else:
                emit({"ev": "msg", "text": message, "len": len(message)})
    except websockets.ConnectionClosed:
        pass
    emit({"ev": "closed", "code": ws.close_code})
    if state["conn"] is ws:
        state["conn"] = None


async def commands():
    loop = asyncio.get_running_loop()
    reader = asyncio.StreamReader()
    await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
    while True:
        line = await reader.readline()
        if not line:
            return
        cmd = json.loads(line)
        kind = cmd["cmd"]
        conn = state["conn"]
        try:
            if kind == "reject":
                state["reject"] = cmd
            elif kind == "accept":
                state["reject"] = None
            elif kind == "fulltext":
                state["fulltext"] = True
            elif conn is None:
                emit({"ev": "error", "what": "no connection for " + kind})
            elif kind == "send":
                await conn.send(cmd["text"])
            elif kind == "sendhex":
                await conn.send(bytes.fromhex(cmd["hex"]))
            elif kind == "sendfrags":
                await conn.send(iter(cmd["parts"]))
            elif kind == "sendrawtext":
                await conn.write_frame(True, websockets.frames.OP_TEXT, bytes.fromhex(cmd["hex"]))
            elif kind == "sendraw":
                conn.transport.write(bytes.fromhex(cmd["hex"]))
            elif kind == "sendsize":
                await conn.send("".join(chr(97 + (i % 26)) for i in range(cmd["size"])))
            elif kind == "flood":
                for _ in range(cmd["count"]):
                    await conn.send(cmd["text"])
            elif kind == "close":
                await conn.close()
            emit({"ev": "done", "cmd": kind})
        except websockets.ConnectionClosed:
            emit({"ev": "error", "what": "closed during " + kind})


async def main():
    async with websockets.serve(handler, "127.0.0.1", 0, process_request=process_request,
                                max_size=2 ** 22, ping_interval=None) as server:
        port = server.sockets[0].getsockname()[1]
        sys.stdout.write("PORT %d\n" % port)
        sys.stdout.flush()
        await commands()


asyncio.run(main())
