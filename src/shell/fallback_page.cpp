// See fallback_page.h.
#include "shell/fallback_page.h"

namespace stackmere::shell {
namespace {

// Holds a two-file page as constant text and looks the files up by path. The HTML loads the
// script, which calls health_check through the bridge and writes the answer or the error into
// #root. The returned views point at string literals, so they stay valid for the life of the
// program.
constexpr std::string_view kIndexHtml = R"(<!doctype html>
<html lang="en">
<head><meta charset="UTF-8"><meta name="viewport" content="width=device-width, initial-scale=1.0">
<title>Stackmere</title><script type="module" src="/fallback.js"></script></head>
<body style="font-family: system-ui, sans-serif; background: #f7f5f2; color: #1f1d1a">
<div id="root">starting…</div>
</body>
</html>
)";

// A rejected postMessage is a normal answer here: its message is the envelope text, and only the
// envelope's `ok` tells success from failure. Events are kept in arrival order, with each payload
// parsed from JSON text.
constexpr std::string_view kFallbackJs = R"(
const handler = window.webkit?.messageHandlers?.stackmere;
async function invoke(cmd, args = {}) {
  // The shell answers through the reply's rejection (see bridge.cpp).
  const text = await handler.postMessage(JSON.stringify({ cmd, args })).catch((e) => e.message);
  const envelope = JSON.parse(text);
  if (!envelope.ok) throw envelope.error;
  return envelope.value;
}
window.__stackmereInvoke = invoke;
window.__stackmereEvents = [];
window.__stackmereEvent = (seq, name, payload) => {
  window.__stackmereEvents.push({ seq, name, payload: JSON.parse(payload) });
};
const root = document.getElementById("root");
invoke("health_check").then(
  (text) => { root.textContent = text; },
  (error) => { root.textContent = "health check failed: " + error; });
)";

}  // namespace

// Names must match exactly and carry no leading slash: "/fallback.js" gives nullopt.
std::optional<FallbackFile> fallback_page_file(std::string_view path) {
  if (path == "index.html") return FallbackFile{kIndexHtml, "text/html; charset=utf-8"};
  if (path == "fallback.js") return FallbackFile{kFallbackJs, "text/javascript; charset=utf-8"};
  return std::nullopt;
}

}  // namespace stackmere::shell
