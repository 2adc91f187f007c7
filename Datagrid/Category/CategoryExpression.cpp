/*
 * Manages category expressions held as byte streams: a class byte, a run of items and an end byte.
 * Reference-counted proxies drawn from a pool own the streams, and each stream set on a proxy is
 * registered under a handle. A nested item stores such a handle, which the pool's map turns back
 * into a proxy for counting and the walks turn into a stream to follow. Expressions share proxies
 * by count, and the last release also gives up what the stream names. The stream utilities step
 * through items by operand size, so they depend on GetItemOperandSize knowing every opcode that
 * carries operand bytes.
 */
#include "CategoryExpression.h"

#include <algorithm>
#include <new>
#include <unordered_set>
#include <utility>
#include <vector>

#include "CString.h"
#include "ExprByteCode.h"
#include "MemoryException.h"
#include "ZRHandleRegistry.h"

const char kExpressionCycleError[] = "Category expression refers to itself";
const char kExpressionTooLargeError[] = "Category expression expands beyond its bound";

namespace {

// Assembles the value low byte first, so it also works at the odd offsets where operands stand.
DWORD ReadU32(const BYTE *p) {
  return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}

// Calls f(opcode, position, operand size) for every item from byte 1 up to
// the end of the stream; a truncated item ends the walk.
template <class F> void ForEachItem(const CZRByteStream &s, F &&f) {
  const BYTE *p = s.GetData();
  int n = s.GetLength();
  for (int pos = 1; p && pos < n;) {
    int size = GetItemOperandSize(p, pos, n);
    if (size < 0) return;
    if (!f(p[pos], pos, size)) return;
    pos += 1 + size;
  }
}

BOOL HoldsNested(const CZRByteStream &s) {
  BOOL found = FALSE;
  ForEachItem(s, [&](BYTE op, int, int) {
    found = op == BC_NESTED;
    return !found;
  });
  return found;
}

}  // namespace

// Returns the operand bytes after the opcode at pos, or -1 when they run past length. Sizes are
// computed in 64 bits because a damaged count could overflow an int. An id list with count 3 gives
// 4 + 3 * 4 = 16.
int GetItemOperandSize(const BYTE *p, int pos, int length) {
  auto fits = [&](int64_t size) { return pos + 1 + size <= length ? int(size) : -1; };
  switch (p[pos]) {
    case BC_IDLIST:
    case BC_GROUP:
      if (pos + 5 > length) return -1;
      return fits(4 + int64_t(ReadU32(p + pos + 1)) * 4);
    case BC_CONST: return fits(8);
    // For ranks, brackets and accumulates this covers the four-byte number and the class byte, not
    // the body. A walk therefore goes on into the body, and references inside it are found like
    // any others.
    case BC_RANK:
    case BC_BRACKET:
    case BC_ACCUM:
    case BC_INTERSECT: return fits(5);
    case BC_NESTED: return fits(4);
    // A separator is followed by one operand byte, except where a closing marker comes directly
    // after it; that marker must stay an item of its own.
    case BC_SEPARATOR:
      if (pos + 1 < length && (p[pos + 1] == BC_RANK_END || p[pos + 1] == BC_BRACKET_END || p[pos + 1] == BC_END))
        return 0;
      return fits(1);
    default: return 0;
  }
}

namespace {

// The proxies of `pool` a stream names, gathered before the caller touches
// any of them: a release may delete the stream.
std::vector<CZRCategoryExpressionProxy *> NestedProxies(const CZRByteStream *pStream, CExpressionProxyPool &pool) {
  // A proxy named twice is listed twice, so adding and releasing stay in balance. Handles the pool
  // does not know are passed over.
  std::vector<CZRCategoryExpressionProxy *> proxies;
  if (!pStream) return proxies;
  ForEachItem(*pStream, [&](BYTE op, int pos, int) {
    if (op == BC_NESTED)
      if (CZRCategoryExpressionProxy *proxy = pool.FindByHandle(ReadU32(pStream->GetData() + pos + 1)))
        proxies.push_back(proxy);
    return true;
  });
  return proxies;
}

}  // namespace

// ---- proxies ---------------------------------------------------------------------

CZRCategoryExpressionProxy::~CZRCategoryExpressionProxy() { DropStream(); }

// The handle leaves the registry and the map before the stream is deleted, so no lookup can reach
// freed memory. Zeroing it makes a second call harmless, which Free relies on after Release.
// References named by the stream are not given up here.
void CZRCategoryExpressionProxy::DropStream() {
  if (m_dwHandle) {
    CZRHandleRegistry::Unregister(m_dwHandle);
    if (m_pPool) {
      LONG key = LONG(m_dwHandle);
      m_pPool->m_idMap.RemoveKey(key);
    }
    m_dwHandle = 0;
  }
  delete m_pStream;
  m_pStream = nullptr;
}

void CZRCategoryExpressionProxy::SetStream(CZRRawBuffer *pStream) {
  // Without this test, setting the same stream again would delete it in DropStream and then keep
  // the dead pointer.
  if (pStream == m_pStream) return;
  DropStream();
  if (!pStream) return;
  // Ownership passes before the handle is registered. If a later step throws, the proxy already
  // holds the stream, which is what AdoptCompiled checks for.
  m_pStream = pStream;
  m_dwHandle = CZRHandleRegistry::Register(static_cast<CZRByteStream *>(pStream));
  if (m_pPool) {
    LONG key = LONG(m_dwHandle);
    CZRCategoryExpressionProxy *self = this;
    m_pPool->m_idMap.SetAt(key, self);
  }
}

void CZRCategoryExpressionProxy::Release() {
  // A proxy being released is not released again through a reference that
  // leads back to it.
  if (m_nRefs <= 0 || m_bReleasing) return;
  if (--m_nRefs > 0) return;
  // The proxies that reach zero with it are freed from a list, not one frame
  // per link: a chain of expressions each naming the next is as long as a
  // report makes it.
  std::vector<CZRCategoryExpressionProxy *> dying{this};
  m_bReleasing = 1;
  while (!dying.empty()) {
    CZRCategoryExpressionProxy *proxy = dying.back();
    dying.pop_back();
    // The named proxies must be read before DropStream, as their handles stand in the stream.
    if (proxy->m_pStream && proxy->m_pPool)
      for (CZRCategoryExpressionProxy *named : NestedProxies(proxy->m_pStream, *proxy->m_pPool))
        if (named->m_nRefs > 0 && !named->m_bReleasing && --named->m_nRefs == 0) {
          // Marked when queued, so a cycle cannot queue it again. If a stream names a proxy of
          // count 2 twice, the first pass leaves 1 and the second reaches 0 and queues it once.
          named->m_bReleasing = 1;
          dying.push_back(named);
        }
    proxy->DropStream();
    // Cleared before the proxy goes back to the pool, or its next user could never release it.
    proxy->m_bReleasing = 0;
    if (proxy->m_pPool) proxy->m_pPool->Free(proxy);
  }
}

// ---- pool -------------------------------------------------------------------------

CExpressionProxyPool::CExpressionProxyPool() { m_idMap.InitHashTable(17, FALSE); }

CExpressionProxyPool::~CExpressionProxyPool() {
  // Deleting a block destroys its proxies, which still remove their keys from m_idMap, so the map
  // is emptied last. Expressions hold plain pointers into these blocks and must be gone before the
  // pool is.
  for (int i = 0; i < m_blocks.GetSize(); ++i) delete m_blocks[i];
  m_blocks.RemoveAll();
  m_idMap.RemoveAll();
}

// Hands out a proxy with a count of zero and no stream; the caller adds the first reference.
// Blocks are kept until the pool dies, so a freed proxy's address stays valid.
CZRCategoryExpressionProxy *CExpressionProxyPool::Alloc() {
  if (!m_pFirstFree) {
    auto *block = new (std::nothrow) CExpressionProxyBlock;
    if (!block) ThrowMemoryException();
    try {
      m_blocks.Add(block);
    } catch (...) {
      delete block;
      throw;
    }
    for (int i = 0; i < CExpressionProxyBlock::kProxies; ++i) {
      block->proxies[i].m_pPool = this;
      block->proxies[i].m_pNextFree = i + 1 < CExpressionProxyBlock::kProxies ? &block->proxies[i + 1] : nullptr;
    }
    block->pFirstFree = &block->proxies[0];
    block->pPool = this;
    m_pFirstFree = block->pFirstFree;
  }
  CZRCategoryExpressionProxy *proxy = m_pFirstFree;
  m_pFirstFree = proxy->m_pNextFree;
  proxy->m_pPool = this;
  proxy->m_pNextFree = nullptr;
  proxy->m_pStream = nullptr;
  proxy->m_nRefs = 0;
  proxy->m_bInUse = 1;
  return proxy;
}

void CExpressionProxyPool::Free(CZRCategoryExpressionProxy *pProxy) {
  pProxy->DropStream();
  pProxy->m_bInUse = 0;
  pProxy->m_pNextFree = m_pFirstFree;
  m_pFirstFree = pProxy;
}

CZRCategoryExpressionProxy *CExpressionProxyPool::FindByHandle(DWORD dwHandle) const {
  CZRCategoryExpressionProxy *proxy = nullptr;
  // The map is keyed by signed values, so the handle is cast exactly as in SetStream and
  // DropStream; high handles become the same negative key everywhere.
  LONG key = LONG(dwHandle);
  return m_idMap.Lookup(key, proxy) ? proxy : nullptr;
}

// ---- expressions ------------------------------------------------------------------

CZRCategoryExpression::CZRCategoryExpression(const CZRCategoryExpression &other) : CObject() {
  SetProxy(other.m_pProxy);
}

CZRCategoryExpression &CZRCategoryExpression::operator=(const CZRCategoryExpression &other) {
  SetProxy(other.m_pProxy);
  return *this;
}

CZRCategoryExpression::CZRCategoryExpression(CExpressionProxyPool &pool, DWORD cubeId) {
  int pos = 0;
  // 1 class byte, 1 opcode, 4 bytes of count, 4 of id and 1 end byte make 11, the length by which
  // GetSingleCategoryId recognises this plain form.
  auto *stream = new CZRRawBuffer(11);
  stream->PutByte(pos, BC_CLASS_LIST);
  stream->PutByte(pos, BC_IDLIST);
  stream->PutULong(pos, 1);
  stream->PutULong(pos, cubeId);
  stream->PutByte(pos, BC_END);
  Adopt(pool, stream);
}

CZRCategoryExpression::CZRCategoryExpression(CExpressionProxyPool &pool, const CDWordArray &queryIds) {
  CZRRawBuffer *list = BuildIdListStream(CPrivateHeap::GetCurrent(), queryIds);
  if (!list) ThrowMemoryException();
  CZRRawBuffer *stream = nullptr;
  try {
    stream = new CZRRawBuffer(1);
    int pos = 0;
    stream->PutByte(pos, BC_CLASS_LIST);
    stream->SetPosition(pos);
    stream->AppendBytes(*list, 0, list->GetLength());
    pos = stream->GetLength();
    stream->PutByte(pos, BC_END);
  } catch (...) {
    delete list;
    delete stream;
    throw;
  }
  delete list;
  // Stays outside the try block: Adopt deletes the stream itself when it fails, and the handler
  // above would delete it again.
  Adopt(pool, stream);
}

CZRCategoryExpression::CZRCategoryExpression(CExpressionProxyPool &pool, CZRRawBuffer *pStream) {
  Adopt(pool, pStream);
}

CZRCategoryExpression::~CZRCategoryExpression() { SetProxy(nullptr); }

// Takes ownership of the stream even on failure. It adds no references for nested items, yet the
// final release drops one for each, so whoever passes a stream with nested items must account for
// them through AddNestedReferences.
void CZRCategoryExpression::Adopt(CExpressionProxyPool &pool, CZRRawBuffer *pStream) {
  CZRCategoryExpressionProxy *proxy;
  try {
    proxy = pool.Alloc();
  } catch (...) {
    delete pStream;
    throw;
  }
  proxy->SetStream(pStream);
  proxy->AddRef();
  m_pProxy = proxy;
}

// Unlike Adopt, this leaves the expression without a proxy when the stream is null or memory runs
// out while the proxy is set up.
void CZRCategoryExpression::AdoptCompiled(CExpressionProxyPool &pool, CZRRawBuffer *pStream) {
  if (!pStream) return;
  CZRCategoryExpressionProxy *proxy = nullptr;
  try {
    proxy = pool.Alloc();
    proxy->SetStream(pStream);
  } catch (const std::bad_alloc &) {
    // If the proxy already took the stream, Free deletes it; otherwise both are given up
    // separately.
    if (proxy && proxy->GetStream() == pStream)
      pool.Free(proxy);
    else {
      delete pStream;
      if (proxy) pool.Free(proxy);
    }
    return;
  }
  proxy->AddRef();
  // Taken while the compiler's temporary expressions still live, so the pooled lists they hold
  // survive once those go.
  AddNestedReferences(pStream, pool);
  m_pProxy = proxy;
}

void CZRCategoryExpression::SetProxy(CZRCategoryExpressionProxy *pProxy) {
  // Adding before releasing keeps self-assignment from freeing a proxy whose count is 1.
  if (pProxy) pProxy->AddRef();
  CZRCategoryExpressionProxy *old = std::exchange(m_pProxy, pProxy);
  if (old) old->Release();
}

// ---- stream utilities ---------------------------------------------------------------

BOOL IsSingleCategoryStream(const CZRByteStream *pStream) {
  if (!pStream || pStream->GetLength() < 10) return FALSE;
  const BYTE *p = pStream->GetData();
  if (p[0] != BC_CLASS_LIST || p[1] != BC_IDLIST || ReadU32(p + 2) != 1) return FALSE;
  if (pStream->GetLength() == 11) return TRUE;
  // Longer streams also pass if they start with a one-id list and hold no share item, so TRUE does
  // not promise that only one id occurs.
  BOOL share = FALSE;
  ForEachItem(*pStream, [&](BYTE op, int, int) {
    share = op == BC_SHARE_OF;
    return !share;
  });
  return !share;
}

BOOL GetSingleCategoryId(const CZRByteStream *pStream, DWORD &id) {
  // The plain form, named by every reference to a category, holds its id
  // where it stands.
  if (IsSingleCategoryStream(pStream) && pStream->GetLength() == 11) {
    id = ReadU32(pStream->GetData() + 6);
    return TRUE;
  }
  CDWordArray ids;
  if (!IsSingleCategoryStream(pStream) || CollectCategoryIds(pStream, ids) != 0 || ids.GetSize() != 1) return FALSE;
  id = ids[0];
  return TRUE;
}

// Looks only at the class byte and the first item; nested references are not followed.
BOOL IsCalculatedStream(const CZRByteStream *pStream) {
  if (!pStream || pStream->GetLength() < 2) return FALSE;
  const BYTE *p = pStream->GetData();
  if (p[0] == 3 || p[0] == 4 || p[0] == 6) return TRUE;
  return p[1] == BC_INTERSECT || p[1] == BC_GROUP;
}

namespace {

// A stream's body, bytes 1 up to its end marker, walked item by item: one
// frame of an expansion or a collection, which keep their own stack of them
// (a chain of references is as long as the report makes it).
struct BodyWalk {
  const CZRByteStream *stream;
  int at, to;
};

// Leaves out the class byte and the end marker, so a body can be spliced into another stream. An
// 11-byte single category has a body of 9.
BodyWalk BodyOf(const CZRByteStream &s) {
  int end = s.GetLength();
  if (end > 1 && s.GetData()[end - 1] == BC_END) --end;
  return {&s, 1, end};
}

// The stream a nested reference at `at` names, which is not one of `open`
// (the streams being walked): an unknown handle and a cycle are raised.
const CZRByteStream *NamedStream(const CZRByteStream &s, int at,
                                 const std::unordered_set<const CZRByteStream *> &open) {
  const CZRByteStream *nested = GetNestedStream(s, at);
  if (!nested) ThrowByteStreamError("nested expression reference names nothing");
  if (open.count(nested)) throw CString(kExpressionCycleError);
  return nested;
}

}  // namespace

// Returns null when there is nothing to expand, else a new stream the caller owns. Two references
// to an 11-byte category and one operator expand from 13 bytes to 1 + 9 + 9 + 1 + 1 = 21.
CZRRawBuffer *ExpandNested(const CZRByteStream *pStream) {
  if (!pStream || pStream->GetLength() < 1 || !HoldsNested(*pStream)) return nullptr;
  auto *out = new CZRRawBuffer(1);
  try {
    std::vector<BodyWalk> walks{BodyOf(*pStream)};
    std::unordered_set<const CZRByteStream *> open{pStream};
    // Bracket and accumulate lengths are recounted where they close, so an
    // inserted body of any size keeps them right.
    std::vector<std::pair<BYTE, int>> brackets;
    // Cycle detection does not stop streams that each name the next one twice: 20 such steps would
    // splice over two million bodies. These totals bound that.
    int splices = 0;
    int64_t spliced = 0;
    int pos = 0;
    out->PutByte(pos, pStream->GetData()[0]);
    while (!walks.empty()) {
      BodyWalk &w = walks.back();
      if (w.at >= w.to) {
        open.erase(w.stream);
        walks.pop_back();
        continue;
      }
      const BYTE *p = w.stream->GetData();
      int size = GetItemOperandSize(p, w.at, w.to);
      if (size < 0) ThrowByteStreamError("truncated expression item");
      BYTE op = p[w.at];
      if (op == BC_NESTED) {
        const CZRByteStream *nested = NamedStream(*w.stream, w.at, open);
        // Advanced before the push, which may move the vector's storage and leave w dangling.
        w.at += 1 + size;
        BodyWalk body = BodyOf(*nested);
        spliced += body.to - body.at;
        if (++splices > kMaxNestedSplices || spliced > kMaxNestedSplicedBytes)
          throw CString(kExpressionTooLargeError);
        open.insert(nested);
        walks.push_back(body);
        continue;
      }
      // The buffer doubles rather than growing by the item.
      if (pos + 1 + size > out->GetBufferSize()) out->EnsureSize(std::max(pos + 1 + size, 2 * out->GetBufferSize()));
      out->SetPosition(pos);
      out->AppendBytes(*w.stream, w.at, 1 + size);
      if (op == BC_BRACKET || op == BC_ACCUM) brackets.emplace_back(op, pos + 1);
      pos += 1 + size;
      if ((op == BC_BRACKET_END || op == BC_ACCUM_END) && !brackets.empty() &&
          brackets.back().first == (op == BC_BRACKET_END ? BC_BRACKET : BC_ACCUM)) {
        int lengthAt = brackets.back().second;
        brackets.pop_back();
        // Counts the class byte and body. With the length at 2, a class byte at 6 and a 9-byte
        // body, the closing byte is at 16 and pos is 17, giving 17 - 1 - 6 = 10.
        out->PutLong(lengthAt, pos - 1 - (lengthAt + 4));
      }
      w.at += 1 + size;
    }
    out->PutByte(pos, BC_END);
    out->FreeExtra();
    out->SetPosition(0);
  } catch (...) {
    delete out;
    throw;
  }
  return out;
}

// Appends to ids without clearing it and keeps repeated ids. Returns 1 when memory runs out,
// possibly with part of the ids added; cycles and unknown handles are thrown to the caller.
int CollectCategoryIds(const CZRByteStream *pStream, CDWordArray &ids) {
  if (!pStream) return 0;
  try {
    // Each stream's ids stand where it is first named; a stream named again
    // adds nothing, so references that double at every step cost one visit
    // per stream.
    std::vector<BodyWalk> walks{{pStream, 1, pStream->GetLength()}};
    std::unordered_set<const CZRByteStream *> open{pStream}, seen{pStream};
    while (!walks.empty()) {
      BodyWalk &w = walks.back();
      const BYTE *p = w.stream->GetData();
      // A truncated item quietly ends its own stream's walk, where ExpandNested raises an error.
      int size = w.at < w.to && p ? GetItemOperandSize(p, w.at, w.to) : -1;
      if (size < 0) {
        open.erase(w.stream);
        walks.pop_back();
        continue;
      }
      BYTE op = p[w.at];
      int at = w.at;
      w.at += 1 + size;
      if (op == BC_IDLIST || op == BC_GROUP) {
        DWORD count = ReadU32(p + at + 1);
        for (DWORD k = 0; k < count; ++k) ids.Add(ReadU32(p + at + 5 + 4 * k));
      } else if (op == BC_NESTED) {
        // Checked against the open streams before the seen ones; the other way round, a cycle
        // would pass as a mere repeat.
        const CZRByteStream *nested = NamedStream(*w.stream, at, open);
        if (!seen.insert(nested).second) continue;
        open.insert(nested);
        walks.push_back(BodyOf(*nested));
      }
    }
  } catch (const std::bad_alloc &) {
    return 1;
  }
  return 0;
}

void ReleaseNestedReferences(const CZRByteStream *pStream, CExpressionProxyPool &pool) {
  for (CZRCategoryExpressionProxy *proxy : NestedProxies(pStream, pool)) proxy->Release();
}

void AddNestedReferences(const CZRByteStream *pStream, CExpressionProxyPool &pool) {
  for (CZRCategoryExpressionProxy *proxy : NestedProxies(pStream, pool)) proxy->AddRef();
}
