# The phone's side of an application's messaging, as a companion on a phone
# would play it, against the simulator control server: it opens the messaging
# session, sends the foreground application each message (a Python literal,
# encoded by cbor2), then waits for the given number of the application's
# messages and prints each one, decoded by cbor2, as "answer <repr>".
#
#   companion_peer.py PORT ANSWERS MESSAGE...
#
# Run with Debian's /usr/bin/python3 (python3-cbor2, python3-websockets). Gives
# up after 60 s.
import ast
import asyncio
import base64
import json
import sys

import cbor2
import websockets


async def run(port, answers, messages):
    async with websockets.connect("ws://127.0.0.1:%d/" % port, max_size=None) as ws:
        heard = []
        state = {"id": 0}

        # The next text message; the application's messages are answered and
        # kept on the way.
        async def take():
            text = await ws.recv()
            if isinstance(text, bytes):  # a frame of the display
                return {}
            message = json.loads(text)
            if message.get("method") == "appcomm.messaging.message":
                if "id" in message:
                    await ws.send(json.dumps({"jsonrpc": "2.0", "id": message["id"], "result": None}))
                heard.append(base64.b64decode(message["params"]["payload"]))
            return message

        async def ask(method, params):
            state["id"] += 1
            await ws.send(json.dumps({"jsonrpc": "2.0", "id": state["id"], "method": method, "params": params}))
            while True:
                reply = await take()
                if "method" not in reply and reply.get("id") == state["id"]:
                    print("reply %s %s" % (method, json.dumps(reply.get("result", reply.get("error")))), flush=True)
                    return reply

        await ask("appcomm.messaging.status", {"status": "open"})
        for message in messages:
            payload = base64.b64encode(cbor2.dumps(message)).decode()
            await ask("appcomm.messaging.message", {"payload": payload})
        while len(heard) < answers:
            await take()
        for raw in heard:
            print("answer %r" % (cbor2.loads(raw),), flush=True)


def main():
    port, answers = int(sys.argv[1]), int(sys.argv[2])
    messages = [ast.literal_eval(text) for text in sys.argv[3:]]
    asyncio.run(asyncio.wait_for(run(port, answers, messages), 60))


if __name__ == "__main__":
    main()
