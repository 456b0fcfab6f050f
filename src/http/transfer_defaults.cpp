// See transfer_defaults.h.
#include "http/transfer_defaults.h"

#include <mutex>

namespace stackmere::http {

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool apply_transfer_defaults(CURL* curl, const TransferDefaults& defaults) {
  bool ok = curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(defaults.connect_timeout.count())) ==
                CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_USERAGENT, defaults.user_agent.c_str()) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_MAXREDIRS, defaults.max_redirects) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "") == CURLE_OK;
  if (ok && defaults.total_timeout) {
    ok = curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(defaults.total_timeout->count())) == CURLE_OK;
  }
  return ok;
}

}  // namespace stackmere::http
