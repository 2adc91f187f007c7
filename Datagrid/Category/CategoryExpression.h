// Category expressions: the postfix byte code that defines every category of
// the crosstab, held in shared proxies. A stream refers to another
// expression through opcode 29 and a handle of CZRHandleRegistry, so a
// stale reference finds nothing; such streams are never saved as bytes.
#pragma once

#include "Collections.h"
#include "ObjectRoot.h"
#include "ZRByteStream.h"
#include "wintypes.h"

class CAxisMember;
class CExpressionProxyPool;
class CMainDoc;
struct CCalcDefinition;

// Raised as a CString when nested references form a cycle.
extern const char kExpressionCycleError[];
// Raised as a CString when an expansion of nested references passes its bound.
extern const char kExpressionTooLargeError[];

// What one expansion of nested references splices in at most: streams, and
// their bytes. References that double at every step, or one that comes back
// through another's operands, meet the bound long before memory runs out.
constexpr int kMaxNestedSplices = 4096;
constexpr int64_t kMaxNestedSplicedBytes = int64_t(8) << 20;

class CZRCategoryExpressionProxy : public CObject {
public:
  CZRCategoryExpressionProxy() = default;
  ~CZRCategoryExpressionProxy() override;
  CZRCategoryExpressionProxy(const CZRCategoryExpressionProxy &) = delete;
  CZRCategoryExpressionProxy &operator=(const CZRCategoryExpressionProxy &) = delete;

  void AddRef() { ++m_nRefs; }
  // At zero the proxies its stream names are released too, its stream is
  // deleted and it returns to its pool.
  void Release();
  // Takes the stream (the old one is deleted) and registers it for opcode 29.
  void SetStream(CZRRawBuffer *pStream);
  CZRRawBuffer *GetStream() const { return m_pStream; }
  // The four bytes a nested reference to this expression carries.
  DWORD GetHandle() const { return m_dwHandle; }
  LONG GetRefCount() const { return m_nRefs; }
  BOOL IsInUse() const { return m_bInUse; }
  CExpressionProxyPool *GetPool() const { return m_pPool; }

private:
  friend class CExpressionProxyPool;
  void DropStream();

  CZRCategoryExpressionProxy *m_pNextFree = nullptr;
  CZRRawBuffer *m_pStream = nullptr;
  LONG m_nRefs = 0;
  BOOL m_bInUse = 0;
  BOOL m_bReleasing = 0;
  CExpressionProxyPool *m_pPool = nullptr;
  DWORD m_dwHandle = 0;
};

struct CExpressionProxyBlock {
  static constexpr int kProxies = 256;
  CZRCategoryExpressionProxy proxies[kProxies];
  CZRCategoryExpressionProxy *pFirstFree = nullptr;
  CExpressionProxyPool *pPool = nullptr;
};

class CExpressionProxyPool {
public:
  CExpressionProxyPool();
  ~CExpressionProxyPool();
  CExpressionProxyPool(const CExpressionProxyPool &) = delete;
  CExpressionProxyPool &operator=(const CExpressionProxyPool &) = delete;

  // A proxy with no stream and no reference; raises CMemoryException when
  // no block of proxies can be had.
  CZRCategoryExpressionProxy *Alloc();
  void Free(CZRCategoryExpressionProxy *pProxy);
  // The live proxy whose stream a nested reference names, or null.
  CZRCategoryExpressionProxy *FindByHandle(DWORD dwHandle) const;
  int GetBlockCount() const { return m_blocks.GetSize(); }

private:
  friend class CZRCategoryExpressionProxy;
  CTypedPtrArray<CPtrArray, CExpressionProxyBlock *> m_blocks;
  CZRCategoryExpressionProxy *m_pFirstFree = nullptr;
  // Handle of a proxy's stream -> the proxy.
  CMap<LONG, LONG &, CZRCategoryExpressionProxy *, CZRCategoryExpressionProxy *&> m_idMap;
};

class CZRCategoryExpression : public CObject {
public:
  CZRCategoryExpression() = default;
  CZRCategoryExpression(const CZRCategoryExpression &other);
  CZRCategoryExpression &operator=(const CZRCategoryExpression &other);
  // The single-category stream of a cube id.
  CZRCategoryExpression(CExpressionProxyPool &pool, DWORD cubeId);
  // Class 1, the group list of the ids, 255 (a query's categories).
  CZRCategoryExpression(CExpressionProxyPool &pool, const CDWordArray &queryIds);
  // Takes the stream.
  CZRCategoryExpression(CExpressionProxyPool &pool, CZRRawBuffer *pStream);
  // The calculation on an axis member, its second operand the member the
  // definition names on the document's axes; a rank takes the document's
  // next rank id. No proxy when it cannot be compiled or memory ran out.
  CZRCategoryExpression(CMainDoc &document, CAxisMember &member, const CCalcDefinition &calc);
  // The calculation over the definition's member lists, one operand a list;
  // no proxy for fewer than two lists or when memory ran out.
  CZRCategoryExpression(CMainDoc &document, const CCalcDefinition &calc);
  ~CZRCategoryExpression() override;

  CZRCategoryExpressionProxy *GetProxy() const { return m_pProxy; }
  CZRRawBuffer *GetStream() const { return m_pProxy ? m_pProxy->GetStream() : nullptr; }
  // Shares the proxy (one reference), releasing the one held.
  void SetProxy(CZRCategoryExpressionProxy *pProxy);

private:
  void Adopt(CExpressionProxyPool &pool, CZRRawBuffer *pStream);
  // Adopts a compiled stream and takes one reference on each expression it
  // names; a failure deletes the stream and leaves no proxy.
  void AdoptCompiled(CExpressionProxyPool &pool, CZRRawBuffer *pStream);
  CZRCategoryExpressionProxy *m_pProxy = nullptr;
};

// List flags of a calculation over plain categories.
enum : DWORD {
  CALC_LIST_PLAIN = 1,
  CALC_LIST_IDS = 2,
  CALC_LIST_SUM = 4,
  CALC_LIST_AVERAGE = 8,
  CALC_LIST_SHARE_OF = 16,
};

// The stream of a list of cube categories on the current heap: one id
// without share-of is the single-category stream; otherwise the list (with
// share-of after it), their sum or their average. Null for other flags or
// when memory ran out.
CZRRawBuffer *CompileCategoryList(const CDWordArray &ids, DWORD listFlags);

// ---- stream utilities ----------------------------------------------------------
// Class 1, a first id list of one id, and 11 bytes long or without share-of.
BOOL IsSingleCategoryStream(const CZRByteStream *pStream);
// The category a single-category stream names; FALSE for any other stream.
BOOL GetSingleCategoryId(const CZRByteStream *pStream, DWORD &id);
BOOL IsCalculatedStream(const CZRByteStream *pStream);
// The ids of every id list (1 and 28) in stream order, a nested stream's
// where it is first named (a stream named again adds none); 1 when memory
// ran out, else 0. Raises kExpressionCycleError on a cycle and a byte-stream
// error for an unknown handle.
int CollectCategoryIds(const CZRByteStream *pStream, CDWordArray &ids);
// A new stream with every nested reference replaced by the body of the
// stream it names; null when there is none. Raises kExpressionCycleError on
// a cycle, kExpressionTooLargeError past the bounds above and a byte-stream
// error for an unknown handle.
CZRRawBuffer *ExpandNested(const CZRByteStream *pStream);
// Releases every proxy of `pool` that the stream names through opcode 29.
void ReleaseNestedReferences(const CZRByteStream *pStream, CExpressionProxyPool &pool);
// Takes one reference on each of them, as a new stream naming them holds.
void AddNestedReferences(const CZRByteStream *pStream, CExpressionProxyPool &pool);
// The bytes after opcode `op` at pos: its operand, and for 14, 16 and 18 the
// sub-expression's class byte; -1 when the stream ends inside it.
int GetItemOperandSize(const BYTE *p, int pos, int length);
