#!/usr/bin/env python3
"""Writes the seeds of serve mode's connection fuzz targets into
fuzz/corpus/<target>/ (with make_seeds.py's writer): request_framing gets
pipelined requests, bodies, 100-continue and the faults that end framing;
asset_request gets Range headers and asset paths, hostile ones included.

Usage: fuzz/make_serve_seeds.py  (rewrites the seeds it makes; leaves others alone)
"""
from make_seeds import write

HOST = "Host: 127.0.0.1:1\r\n"


def post(target, body, extra=""):
    return f"POST {target} HTTP/1.1\r\n{HOST}{extra}Content-Length: {len(body)}\r\n\r\n{body}"


def main():
    framing = {
        "pipelined": post("/ipc/echo", '{"a":1}') + f"GET /assets/app.js HTTP/1.1\r\n{HOST}\r\n"
        + post("/ipc/echo", "{}", "Connection: close\r\n"),
        "body_with_next_head": post("/ipc/save_excerpt_image", '{"png":[137,80,78,71]}') + "GET / HT",
        "continue": post("/ipc/echo", '{"c":3}', "Expect: 100-continue\r\n"),
        "empty_bodies": post("/ipc/a", "") + post("/ipc/b", "") + post("/ipc/c", "x"),
        "repeated_length": f"POST / HTTP/1.1\r\n{HOST}Content-Length: 2\r\nContent-Length: 2\r\n\r\nab",
        "conflicting_length": f"POST / HTTP/1.1\r\n{HOST}Content-Length: 2\r\nContent-Length: 3\r\n\r\nabc",
        "chunked": f"POST / HTTP/1.1\r\n{HOST}Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
        "body_over_cap": f"POST / HTTP/1.1\r\n{HOST}Content-Length: 999999999\r\n\r\n",
        "head_over_limit": f"GET / HTTP/1.1\r\n{HOST}X-Pad: " + "a" * 2100 + "\r\n\r\n",
        "bad_line_after_good": post("/ipc/echo", "{}") + "BROKEN\r\n\r\n",
    }
    for i, (name, text) in enumerate(framing.items()):
        write("request_framing", name, bytes([i * 37 % 256]) + text.encode())

    ranges = ["bytes=0-99", "bytes=500-", "bytes=-1", "bytes=-0", "bytes=1000-2000", "bytes=5-2",
              "bytes=0-1,3-4", "items=0-1", "bytes= 1 - 2", "bytes=18446744073709551615-", ""]
    paths = ["@/documents/book.pdf", "@/documents/sub/a%20b.epub", "@/documents/../stackmere.db",
             "@/documents/%2e%2e/stackmere.db", "@/covers/db.png", "@/images/out/secret",
             "@/documents-evil/x.pdf", "@//documents///book.pdf", "@/documents/book.pdf%00.png",
             "@/documents/%zz", "@/documents/missing.pdf", "@/documents/sub/", "relative/path", "/etc/passwd"]
    for i, path in enumerate(paths):
        write("asset_request", f"path_{i}", ranges[i % len(ranges)] + "\n" + path)
    for i, header in enumerate(ranges):
        write("asset_request", f"range_{i}", header)


if __name__ == "__main__":
    main()
