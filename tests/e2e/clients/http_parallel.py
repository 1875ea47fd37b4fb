#!/usr/bin/env python3
"""Fetches web pages from parallel threads for a while, as a browser fetches a page's parts: one
thread per PATH=TEXT, each page fetched again and again on a connection of its own. Every page must
come with status 200 and hold TEXT. Prints one line of counts; exits 0 when every fetch was right.

usage: http_parallel.py PORT SECONDS PATH=TEXT...
"""
import sys
import threading
import time
import urllib.request


def main():
    port, seconds = int(sys.argv[1]), float(sys.argv[2])
    pages = [item.split("=", 1) for item in sys.argv[3:]]
    deadline = time.monotonic() + seconds
    lock = threading.Lock()
    tally = {"right": 0, "faults": []}

    def fetch(path, text):
        while time.monotonic() < deadline:
            try:
                with urllib.request.urlopen("http://127.0.0.1:%d%s" % (port, path),
                                            timeout=60) as page:
                    body = page.read().decode("utf-8", "replace")
                fault = None if text in body else "%s lacks %r" % (path, text)
            except OSError as error:
                fault = "%s: %s" % (path, error)
            with lock:
                if fault:
                    tally["faults"].append(fault)
                else:
                    tally["right"] += 1

    threads = [threading.Thread(target=fetch, args=each) for each in pages]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    print("right %d, faults %d" % (tally["right"], len(tally["faults"])))
    for fault in tally["faults"][:10]:
        print(fault, file=sys.stderr)
    return 0 if tally["right"] > 0 and not tally["faults"] else 1


if __name__ == "__main__":
    sys.exit(main())
