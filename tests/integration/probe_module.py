#!/usr/bin/python3
"""A module program for the tests: it connects to Ortzen like any module and
relays the channel to the test process.

Ortzen starts it with a Module line. It connects to its socket
($ORTZ_PIPE_DIR/%.8x.pip from argv[1]), then to the test's relay socket
($ORTZ_PROBE_RELAY), sends one JSON line {"argv": [...], "pid": n,
"pipe": the socket path} and
relays from then on:

  Ortzen -> test: the bytes as they come.
  test -> Ortzen: frames of a 4-byte native length and that many bytes; each
                  frame is written to Ortzen in one piece, as modules must.

With ORTZ_PROBE_WAIT_FOR set it connects only once that file exists.
It ends when either side closes. Without ORTZ_PROBE_RELAY it only holds the
channel open until Ortzen closes it."""

import json
import os
import socket
import struct
import sys
import threading
import time


def connect_to_ortzen():
    # A test may hold the probe back until it has looked at the listening socket.
    hold = os.environ.get("ORTZ_PROBE_WAIT_FOR")
    while hold and not os.path.exists(hold):
        time.sleep(0.02)
    try:
        serial = int(sys.argv[1])
        path = os.path.join(os.environ["ORTZ_PIPE_DIR"], "%.8x.pip" % serial)
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.connect(path)
        return s, path
    except (IndexError, KeyError, ValueError, OSError) as e:
        sys.stderr.write(f"probe_module: cannot reach Ortzen: {e}\n")
        sys.exit(1)


def recv_exact(s, n):
    data = b""
    while len(data) < n:
        chunk = s.recv(n - len(data))
        if not chunk:
            return None
        data += chunk
    return data


def ortzen_to_test(wm, test):
    try:
        while True:
            data = wm.recv(65536)
            if not data:
                break
            test.sendall(data)
    except OSError:
        pass
    finally:
        for s in (wm, test):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def test_to_ortzen(wm, test):
    try:
        while True:
            head = recv_exact(test, 4)
            if head is None:
                break
            (n,) = struct.unpack("=I", head)
            frame = recv_exact(test, n)
            if frame is None:
                break
            wm.sendall(frame)
    except OSError:
        pass
    finally:
        for s in (wm, test):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def main():
    wm, pipe = connect_to_ortzen()
    relay = os.environ.get("ORTZ_PROBE_RELAY")
    if not relay:
        while wm.recv(65536):
            pass
        return
    test = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    test.connect(relay)
    hello = {"argv": sys.argv, "pid": os.getpid(), "pipe": pipe}
    test.sendall((json.dumps(hello) + "\n").encode())
    t = threading.Thread(target=ortzen_to_test, args=(wm, test), daemon=True)
    t.start()
    test_to_ortzen(wm, test)
    t.join()


if __name__ == "__main__":
    main()
