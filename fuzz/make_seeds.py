#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into fuzz/corpus/<target>/.

Seeds are small, made here rather than copied from anywhere: request heads,
event streams, URLs, argument texts (for made-up argument lists and for real
commands), excerpt and page texts, typed queries, settings and window-state
files, model and translation replies, bridge messages and dialog options,
and small zip archives (each holding a tiny SQLite database) for the stager
and the central-directory reader, including the hostile forms the stager
must refuse (names leading out, links, duplicates, wrong sizes, zip64).

Usage: fuzz/make_seeds.py [path/to/stackmere]
  (rewrites the seeds it makes; leaves others alone). Given the program, it
  also writes the stager's seeds that hold a real database of the current
  schema, made by starting serve mode once on an empty folder: only those
  pass the stager's schema check, so only they reach a successful staging.
"""
import hashlib
import io
import os
import select
import signal
import sqlite3
import struct
import subprocess
import sys
import tempfile
import time
import zipfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def write(target, name, data):
    folder = os.path.join(ROOT, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def write_each(target, seeds):
    for name, data in seeds.items():
        write(target, name, data)


def tiny_database(user_version):
    """The smallest SQLite file: one 512-byte page with one table."""
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "db")
        conn = sqlite3.connect(path)
        conn.execute("PRAGMA page_size = 512")
        conn.execute("CREATE TABLE t (x)")
        conn.execute(f"PRAGMA user_version = {user_version}")
        conn.commit()
        conn.execute("VACUUM")
        conn.close()
        with open(path, "rb") as f:
            return f.read()


def real_database(binary):
    """A fresh database of the program's current schema, as serve mode
    creates it on an empty data folder, compacted to small pages."""
    with tempfile.TemporaryDirectory() as tmp:
        env = dict(os.environ, XDG_DATA_HOME=tmp, XDG_CONFIG_HOME=tmp, XDG_CACHE_HOME=tmp)
        process = subprocess.Popen([binary, "--serve", "--port", "0"], env=env,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        try:
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline:
                ready, _, _ = select.select([process.stdout], [], [], 0.5)
                if ready and process.stdout.readline().startswith(b"serving "):
                    break
            else:
                raise SystemExit("serve mode did not start")
        finally:
            process.send_signal(signal.SIGTERM)
            process.wait(timeout=30)
        path = os.path.join(tmp, "com.stackmere.app", "stackmere.db")
        conn = sqlite3.connect(path)
        conn.execute("PRAGMA journal_mode = DELETE")
        conn.execute("PRAGMA page_size = 512")
        conn.execute("VACUUM")
        conn.close()
        with open(path, "rb") as f:
            return f.read()


def real_database_seeds(binary):
    db = real_database(binary)
    book = b"%PDF-1.4 a tiny book"
    named = "documents/" + hashlib.sha256(book).hexdigest() + ".pdf"
    D = zipfile.ZIP_DEFLATED
    return {
        "real_database.zip": archive([("stackmere.db", db, {"method": D})]),
        "real_database_with_files.zip": archive([
            ("stackmere.db", db, {"method": D}),
            ("documents/", b"", {"mode": 0o040755}),
            (named, book, {"method": D}),
            ("covers/c.png", b"\x89PNG", {}),
        ]),
        "real_database_misnamed_document.zip": archive([
            ("stackmere.db", db, {"method": D}),
            ("documents/" + "0" * 64 + ".pdf", book, {}),
        ]),
    }


def archive(entries, zip64=False):
    """A zip of (name, data, options) entries; options may set the method,
    Unix mode, or mark a folder."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as z:
        for name, data, options in entries:
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = options.get("method", zipfile.ZIP_STORED)
            info.create_system = 3
            info.external_attr = options.get("mode", 0o100644) << 16
            with z.open(info, "w", force_zip64=zip64) as out:
                out.write(data)
    return buffer.getvalue()


def patch_all(data, old, new):
    assert old in data and len(old) == len(new)
    return data.replace(old, new)


def patch_headers(data, name, local_at, central_at, fmt, value):
    """Sets one field of `name`'s local and central headers (at the given
    offsets from each header's signature), leaving the stored bytes as they
    are."""
    raw = name.encode()
    out = bytearray(data)
    for sig, name_at, field_at in ((b"PK\x03\x04", 30, local_at), (b"PK\x01\x02", 46, central_at)):
        start = 0
        while (at := out.find(sig, start)) >= 0:
            if out[at + name_at:at + name_at + len(raw)] == raw:
                struct.pack_into(fmt, out, at + field_at, value)
            start = at + 4
    return bytes(out)


def zip_seeds():
    db = tiny_database(1)
    newer = tiny_database(99999)
    D = zipfile.ZIP_DEFLATED
    plain = {}
    seeds = {
        "database_only.zip": archive([("stackmere.db", db, plain)]),
        "deflated_with_folders.zip": archive([
            ("stackmere.db", db, {"method": D}),
            ("documents/", b"", {"mode": 0o040755}),
            ("documents/a.pdf", b"%PDF-1.4 tiny", {"method": D}),
            ("covers/c.png", b"\x89PNG", plain),
        ]),
        "legacy_name.zip": archive([("quillbrook.db", db, plain)]),
        "zip64.zip": archive([("stackmere.db", db, plain), ("images/i.png", b"img", plain)], zip64=True),
        "climbs_out.zip": archive([("stackmere.db", db, plain), ("documents/../../evil", b"x", plain)]),
        "absolute_name.zip": archive([("stackmere.db", db, plain), ("/abs", b"x", plain)]),
        "symbolic_link.zip": archive([("stackmere.db", db, plain), ("documents/link", b"/etc/passwd", {"mode": 0o120777})]),
        "fifo.zip": archive([("stackmere.db", db, plain), ("documents/pipe", b"", {"mode": 0o010644})]),
        "duplicate_names.zip": archive([("stackmere.db", db, plain), ("a", b"1", plain), ("./a", b"2", plain)]),
        "file_then_folder.zip": archive([("stackmere.db", db, plain), ("documents", b"1", plain), ("documents/a", b"2", plain)]),
        "newer_schema.zip": archive([("stackmere.db", newer, plain)]),
        "not_sqlite.zip": archive([("stackmere.db", b"plain text", plain)]),
        "no_database.zip": archive([("documents/a.pdf", b"x", plain)]),
        "empty.zip": archive([]),
    }
    seeds["nul_in_name.zip"] = patch_all(
        archive([("stackmere.db", db, plain), ("documents/aXb", b"x", plain)]), b"documents/aXb", b"documents/a\0b")
    # The uncompressed size (local header +22, central +24) and the flags
    # (+6, +8; bit 0 = encrypted).
    seeds["larger_than_recorded.zip"] = patch_headers(
        archive([("stackmere.db", db, plain), ("documents/bomb", b"\0" * 4000, {"method": D})]), "documents/bomb",
        22, 24, "<I", 10)
    seeds["encrypted_flag.zip"] = patch_headers(
        archive([("stackmere.db", db, plain), ("documents/a.pdf", b"x", plain)]), "documents/a.pdf", 6, 8, "<H", 1)
    return seeds


def provider_tail(values):
    """Bytes that libFuzzer's FuzzedDataProvider reads, from the end of the
    input, as the given one-byte integers (first value = last byte)."""
    return bytes(reversed(values))


def main():
    seeds = zip_seeds()
    if len(sys.argv) > 1:
        seeds.update(real_database_seeds(sys.argv[1]))
    for name, data in seeds.items():
        write("zip_stage", name, data)
        write("central_directory", name, data)

    heads = {
        "get": "GET /ipc/list_cards?token=abc&x=%20y HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n\r\n",
        "post_body": "POST /ipc/create_card HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\nConnection: keep-alive\r\n\r\n{\"a\"}",
        "pipelined": "GET /a HTTP/1.1\r\nHost: h\r\n\r\nGET /b HTTP/1.0\r\nConnection: keep-alive\r\n\r\n",
        "expect_continue": "PUT /x HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 10\r\n\r\n",
        "chunked": "POST /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n",
        "conflicting_length": "POST /x HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab",
        "folded_header": "GET / HTTP/1.1\r\nA: b\r\n c\r\n\r\n",
        "http2": "GET / HTTP/2.0\r\n\r\n",
        "unfinished": "GET /events HTTP/1.1\r\nHost: h\r\n",
    }
    for name, text in heads.items():
        write("http_request", name, text)

    streams = {
        "chat_chunks": ('data: {"choices":[{"delta":{"content":"Hi"}}]}\n\n'
                        'data: {"choices":[{"delta":{"content":" th\u00e9re"}}]}\n\ndata: [DONE]\n\n', [0]),
        "crlf_and_comments": (": keep-alive\r\nevent: message\r\ndata:  x \r\nid: 1\r\nretry: 10\r\n\r\ndata:\r\n", [0]),
        "split_character": ("data: \u20ac\U0001F600\n", [2, 7, 8, 9]),
        "broken_utf8": (b"data: \xe2\x82\ndata: \xf0\x9f\x98\ndata: \xc0\xaf\xed\xa0\x80\xff\n", [3, 1]),
        "unfinished_line": ("data: a\ndata: b", [0]),
    }
    for name, (body, cuts) in streams.items():
        data = body if isinstance(body, bytes) else body.encode()
        write("sse_reader", name, data + provider_tail([len(cuts) if cuts != [0] else 0] + (cuts if cuts != [0] else [])))

    urls = [
        "https://api.example.com/v1", "http://127.0.0.1:8080/", "HTTP://User:Pass@Example.COM:443/a/../b/./c?q=1#f",
        "https://[::1]:11434/v1/", "http://0x7f.1/", "https://xn--nxasmq6b.example/", "https://b\u00fccher.de/",
        "  https://a.b/ \t", "ftp://x/", "https://exa mple.com/", "https://a.b:99999/", "http://[1:2::3:4:5:6:7:8]/",
        "https://%41.com/%2e%2E/x", "/relative", "http://1.2.3.4.5/", "http://a.b/\u00e9?\u00e9#\u00e9",
    ]
    for i, url in enumerate(urls):
        write("endpoint_url", f"url_{i:02d}", url)

    nine = b"\0" * 9  # the floating-point value the decoder's target takes from the end
    arguments = {
        "every_type": '{"s":"x","n":1.5,"f":0.1,"i":-3,"u":18446744073709551615,"b":true,"sl":["a"],"bl":[0,255],'
                      '"r":{"name":"n","weight":null,"ratio":2,"count":1,"flag":false,"colour":"red"},'
                      '"rl":[["n",1,0.5,2,true,"green"],{"name":"m"}]}',
        "duplicates": '{"s":"a","s":"b","r":{"name":"x","name":"y"}}',
        "wrong_types": '{"s":5,"i":1.0,"u":-1,"bl":[256],"r":{"colour":"blue"},"rl":[[]]}',
        "positional": '["x",1e300,3.4e39,9223372036854775808]',
        "not_an_object": '[1,2,{"s":"\\u0000\\ud800"}]',
        "broken": '{"s":"x",',
        "blank": " \r\n\t",
    }
    for name, text in arguments.items():
        write("args", name, text.encode() + nine)

    excerpts = {
        "hyphenated": "The experi-\nment was a suc-\ncess.\r\n\r\n\r\nSecond  para\u00adgraph\u200b here.",
        "controls": "\u0000a\u0007b\u007f\u0085c\ufeffd\u2060e\tf",
        "spaces": "  \u00a0\u3000 lone \u2028 line \n\n\n\n tail ",
        "invalid_bytes": b"caf\xc3 \xff\xfe text- \nend\r",
        "hyphens": "- a -\nb co- op x-\n-y",
    }
    for name, text in excerpts.items():
        write("excerpt_text", name, text)

    def chunker_seed(pages):
        """pages: (text, heading or None, chapter_start, step, repeats)."""
        front, back = b"", []
        for text, heading, chapter, step, repeats in pages:
            back += [step - 1, 1 if chapter else 0, 1 if heading is not None else 0]
            if heading is not None:
                front += heading.encode().replace(b"\\", b"\\\\") + b"\\n"
            front += text.encode().replace(b"\\", b"\\\\") + b"\\n"
            back += [repeats - 1]
        return front + provider_tail(back)

    sentence = "A sentence of plain words that ends here. "
    write("chunker", "two_chapters", chunker_seed([
        (sentence * 5, "One", True, 1, 8), ("   ", None, True, 1, 1), (sentence * 5, "Two", True, 2, 8)]))
    write("chunker", "long_sentence", chunker_seed([("word " * 50, None, False, 1, 8)]))
    write("chunker", "marks", chunker_seed([("Why? Yes! So\u2026 \u3002\u5b8c\u3002\uff01 end.", "H", False, 1, 3)]))
    write("chunker", "one_long_word", chunker_seed([("x" * 250, None, False, 1, 8)]))

    queries = ["light wave", 'say "hi" & bye', "NEAR(a b) OR c*", "\u00e9t\u00e9 \u2167 \u00bd \u2014",
               "self-made -x ^y col:z", "\u6570\u5b57 123", " \t\u3000 "]
    for i, query in enumerate(queries):
        write("match_query", f"query_{i}", query)
    # Found by fuzzing: a NUL ended the MATCH text inside its quotes.
    write("match_query", "nul_inside_word", b"\x04\x00\x002")

    outside_input_seeds()


def outside_input_seeds():
    """Files the program reads back and replies of the services it calls."""
    window_states = {
        "saved": '{"width":1400,"height":900,"x":20,"y":-40,"maximized":false,"visible":true,'
                 '"decorated":true,"fullscreen":true}',
        "out_of_range": '{"width":100,"height":99999,"x":70000,"maximized":"yes"}',
        "huge_unsigned": '{"width":18446744073709551615,"height":18446744073709551000,'
                         '"x":18446744073709551615,"y":18446744073709551614}',
        "floats": '{"width":1200.0,"height":8e2,"x":1.5,"y":2}',
        "half_position": '{"x":5}',
        "not_an_object": "[1280, 800]",
        "broken": '{"width":1280,',
    }
    write_each("window_state", window_states)

    profile = '{"baseUrl":"http://127.0.0.1:1234/v1","chatModel":"m","embeddingModel":"e","translationModel":"",' \
              '"translationPrompt":"","translationRequest":"auto","apiKey":""}'
    settings = {
        "written": '{\n  "enabled": true,\n  "preset": "lmstudio",\n  "baseUrl": "http://127.0.0.1:1234/v1",\n'
                   '  "chatModel": "qwen",\n  "embeddingModel": "nomic",\n  "translationModel": "",\n'
                   '  "translationPrompt": "Into {language}: {text}",\n  "translationRequest": "chat",\n'
                   '  "apiKey": "",\n  "translationProvider": "model",\n  "translationPreset": "",\n'
                   '  "strict": false,\n  "answerLanguage": "de",\n  "temperature": 0.7,\n'
                   f'  "profiles": {{"lmstudio": {profile}, "openai": {profile}}}\n}}',
        "repeated_top": '{"chatModel":"a","chatModel":"b"}',
        "repeated_in_profile": '{"profiles":{"x":{"baseUrl":"u","baseUrl":"v"},"x":{}}}',
        "repeated_deep": '{"future":[{"k":1,"k":2},[{"z":0,"z":0,"z":0}]]}',
        "wrong_types": '{"enabled":"true","temperature":"0.2","profiles":[],"strict":null}',
        "extreme_temperature": '{"temperature":1e39}',
        "unicode": '{"chatModel":"\\u00e9\\ud83d\\ude00","preset":"\\u0000"}',
        "trailing": '{} {}',
    }
    write_each("llm_settings", settings)

    messages = {
        "call": '{"cmd":"create_notebook","args":{"title":"Reading"}}',
        "no_args": '{"cmd":"list_notebooks"}',
        "null_args": '{"cmd":"health_check","args":null}',
        "array_args": '{"cmd":"x","args":[1]}',
        "no_command": '{"args":{}}',
        "number_command": '{"cmd":5}',
        "builtin": '{"cmd":"__dialog_open","args":{"filters":[{"name":"Books","extensions":["pdf","epub"]}]}}',
        "origin": "stackmere://app/index.html",
        "broken": '{"cmd":"a","args":{"b":',
    }
    write_each("bridge_message", messages)

    dialogs = {
        "open": '{"title":"Import","multiple":true,"directory":false,'
                '"filters":[{"name":"Books","extensions":["pdf",".epub","*"]}],"defaultPath":"/home/a"}',
        "glob_characters": '{"filters":[{"name":"odd","extensions":["p[d]f","a*b","q?","x\\\\y","..","\\u00e9"]}]}',
        "wrong_member": '{"multiple":"yes"}',
        "filter_without_name": '{"filters":[{"extensions":["pdf"]}]}',
        "not_an_object": '["title"]',
    }
    write_each("dialog_options", dialogs)

    calls = {
        "create_excerpt": '{"notebookId":"n","documentId":null,"excerptText":"text","color":"yellow"}',
        "set_card_placements": '{"notebookId":"n","members":[{"id":"a","parentCardId":null,"sortOrder":1.5},'
                               '["b","a",2,10,20,true]]}',
        "apply_review": '{"cardId":"c","outcome":{"state":2,"due":1700000000000,"stability":3.5,"difficulty":5,'
                        '"reps":1,"lapses":0,"rating":3}}',
        "save_llm_settings": '{"patch":{"enabled":true,"preset":"ollama","baseUrl":"u","chatModel":"m",'
                             '"embeddingModel":"e","strict":false,"temperature":0.5}}',
        "index_document_content": '{"documentId":"d","pages":[{"page":1,"text":"t","heading":"h",'
                                  '"chapterStart":true},[2,"u"]]}',
        "save_excerpt_image": '{"png":[137,80,78,71,0,255]}',
        "retrieve_passages": '{"question":"q","documentIds":["a"],"limit":18446744073709551615,"keywordOnly":true}',
        "synthesize_system_speech": '{"text":"t","voice":"v","rate":3.5e38}',
        "record_reading_session": '{"documentId":"d","startedAt":1,"endedAt":2.0,"activeMs":-1,"listenedMs":0,'
                                  '"pagesRead":1e400}',
        "no_such_command": '{}',
    }
    for name, text in calls.items():
        write("command_args", name, f"{name}\n{text}")

    models = {
        "entries": '{"data":[{"id":"b","architecture":{"output_modalities":["text"]},"pricing":{"prompt":"0.000001",'
                   '"completion":"2e-6"},"context_length":8192,"reasoning":{"mandatory":false,"default_enabled":true}},'
                   '{"id":"a","architecture":{"output_modalities":["embeddings"]}},{"id":"b"}]}',
        "repeated_key": '{"data":[{"id":"a","id":"b"}]}',
        "wrong_types": '{"data":[{"id":"a","pricing":{"prompt":1},"context_length":4294967296}]}',
        "trailing": '{"data":[]} x',
    }
    for name, body in models.items():
        write("model_list", name, "0.000001\\n" + body)
    write("model_list", "odd_price", "INFinity\\n" + '{"data":[{"id":"x","pricing":{"prompt":"nan"}}]}')

    embeddings = {
        "two": ('{"data":[{"index":1,"embedding":[0.5,-1e39]},{"index":0,"embedding":[1,2]}]}', 2),
        "missing_vector": ('{"data":[{"index":0}]}', 1),
        "wrong_count": ('{"data":[{"embedding":[]}]}', 3),
        "huge_index": ('{"data":[{"index":18446744073709551615,"embedding":[1]},{"index":-1,"embedding":[2]}]}', 2),
        "not_a_list": ('{"data":{}}', 0),
    }
    for name, (body, sent) in embeddings.items():
        write("embeddings_reply", name, body.encode() + bytes([sent]))

    chunks = {
        "content": '{"choices":[{"delta":{"content":"Hi"},"finish_reason":null}]}',
        "reasoning": '{"choices":[{"delta":{"reasoning_content":"think","content":""}}]}',
        "finish": '{"choices":[{"delta":{},"finish_reason":"length"}]}',
        "error": '{"error":{"message":"rate limited","code":429}}',
        "error_text": '{"error":"plain"}',
        "odd_types": '{"choices":{"delta":1}}',
        "not_json": "[DONE]",
    }
    for name, payload in chunks.items():
        write("stream_chunk", name, payload)

    def status_tail(status):
        offset = status + 1  # the target reads a status from -1 to 999
        return provider_tail([offset >> 8, offset & 0xFF])

    refusals = {
        "message": ('{"error":{"message":"invalid model"}}', 400),
        "plain": ("Bad gateway", 502),
        "blank_message": ('{"error":{"message":"  "}}', 429),
        "broken_utf8": (b"\xff\xfe error \xc3", 500),
        "success": ("{}", 200),
    }
    for name, (body, status) in refusals.items():
        data = body if isinstance(body, bytes) else body.encode()
        write("provider_error", name, data + status_tail(status))

    replies = {
        "web": ('[[["Hallo","Hello",null,null,10],[" Welt"," world"]],null,"en"]', True),
        "web_without_text": ('[[[null]],null,5]', True),
        "web_odd_shape": ('{"sentences":[]}', True),
        "model_reply": ('{"choices":[{"text":"```de\\n\\"Hallo\\"\\n```","finish_reason":"stop"}]}', False),
        "model_no_choices": ('{"choices":[]}', False),
        "model_answer_text": ('  "\u201cquoted\u201d"  ', False),
    }
    for name, (body, web) in replies.items():
        write("translation_reply", name, body.encode() + bytes([1 if web else 0]))


if __name__ == "__main__":
    main()
