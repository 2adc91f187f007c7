// For fuzz targets that read a DataPool: long chains of calculated members
// made from a short input, and a stack of a set size to read them on.
//
// A DataPool start tag carrying Chain="N" (at most kMaxChain) gets N CatExps
// made after it, each the one before plus category 1039, the first over the
// last CatExp of the input (else category 1041); Doubling="K" (at most
// kMaxDoubling) then K more, each the one before twice. The made CatExps
// carry Made="1", the last Made="top", and RefId="TOP" anywhere in the text
// names that last one. Their ids follow the largest the input uses. A reader
// that recurses once per reference overflows the stack on a chain, one that
// expands every shared reference again never ends on a doubling.
#pragma once

#include <pthread.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace fuzz {

constexpr unsigned long kMaxChain = 30000;
constexpr unsigned long kMaxDoubling = 40;
// Room for the 512 levels the XML parser, the expression reader and the
// writer each take (some 3 KB a level with the sanitizers' red zones); not
// for a frame per link of a chain of kMaxChain.
constexpr size_t kReadingStack = size_t(2) << 20;

// The digits after `name="` inside [from, to) as a number, 0 without them.
inline unsigned long TagNumber(const std::string &text, size_t from, size_t to, const char *name) {
  const std::string key = std::string(" ") + name + "=\"";
  const size_t at = text.find(key, from);
  if (at == std::string::npos || at >= to) return 0;
  unsigned long n = 0;
  for (size_t i = at + key.size(); i < to && text[i] >= '0' && text[i] <= '9' && n < 1000000; ++i)
    n = n * 10 + unsigned(text[i] - '0');
  return n;
}

// The text with the chains its DataPool asks for; as it was when it asks
// for none.
inline std::string WithChains(const std::string &text) {
  const size_t start = text.find("<DataPool");
  if (start == std::string::npos) return text;
  const size_t close = text.find('>', start);
  if (close == std::string::npos || text[close - 1] == '/') return text;
  const unsigned long chain = std::min(TagNumber(text, start, close, "Chain"), kMaxChain);
  const unsigned long doubling = std::min(TagNumber(text, start, close, "Doubling"), kMaxDoubling);
  if (!chain && !doubling) return text;
  // The largest id the input uses, and its last CatExp's.
  unsigned long largest = 0, last = 0;
  for (size_t at = text.find("Id=\"T"); at != std::string::npos; at = text.find("Id=\"T", at + 1)) {
    unsigned long n = 0;
    size_t i = at + 5;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && n < 100000000; ++i) n = n * 10 + unsigned(text[i] - '0');
    if (i == at + 5) continue;
    largest = std::max(largest, n);
    if (at >= 3 && text.compare(at - 3, 3, "Exp") == 0) last = n;
  }
  std::string made, previous = last ? "T" + std::to_string(last) : "1041";
  unsigned long next = largest;
  const unsigned long count = chain + doubling;
  for (unsigned long k = 1; k <= count; ++k) {
    const std::string id = "T" + std::to_string(++next);
    const std::string other = k <= chain ? "1039" : previous;
    made += "<CatExp ExpId=\"" + id + "\" Made=\"" + (k == count ? "top" : "1") + "\"><Op Code=\"+\"><Ref RefId=\"" +
            previous + "\"/><Ref RefId=\"" + other + "\"/></Op></CatExp>";
    previous = id;
  }
  std::string out = text.substr(0, close + 1) + made + text.substr(close + 1);
  const std::string top = "RefId=\"TOP\"", named = "RefId=\"" + previous + "\"";
  for (size_t at = out.find(top); at != std::string::npos; at = out.find(top, at + named.size()))
    out.replace(at, top.size(), named);
  return out;
}

// Runs `work` on a thread of its own whose stack holds `bytes`, and waits
// for it.
inline void OnStackOf(size_t bytes, const std::function<void()> &work) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0 || pthread_attr_setstacksize(&attributes, bytes) != 0) std::abort();
  pthread_t thread;
  auto run = [](void *p) -> void * {
    (*static_cast<const std::function<void()> *>(p))();
    return nullptr;
  };
  if (pthread_create(&thread, &attributes, run, const_cast<std::function<void()> *>(&work)) != 0) std::abort();
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

}  // namespace fuzz
