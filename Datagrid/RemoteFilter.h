// The server-side suppression filter of one refresh: instead of fetching
// every cell, the rows and columns are sent to the data server as request
// byte code with a few conditions (zero lines, lines inside the exception
// ranges of the hiding style, lines below the 80/20 threshold), one bit of a
// 32-bit mask each, and the answer's masks become hide codes and suppression
// states; the values that came back are stored in the data manager. What the
// server cannot do is told by the result, and the refresh then suppresses
// locally.
//
// Members are named in the parameter blocks by the id of their request
// entry (entry index + 1), valid for this one run.
#pragma once

#include <vector>

#include "Collections.h"
#include "ObjectRoot.h"
#include "ParamBlock.h"
#include "PrivateHeap.h"
#include "QGTranslator.h"
#include "ZRByteStream.h"
#include "wintypes.h"
#include "zrds32.h"

class CAxisMember;
class CFormatList;
class CMainDoc;
class CRankInfo;
class CReportAxes;
class CReportAxis;
class CTreeMember;
class CZRDatagrid;
class CZRException;
class CZRExceptRange;

// Results of CRemoteFilter::Run besides the translator's.
enum : int {
  REMOTE_FILTER_DONE = 0,
  REMOTE_FILTER_FAILED = 6,
  REMOTE_FILTER_LOCAL_8020 = 19,
  REMOTE_FILTER_NO_FALLBACK = 20,
};

class CConditionFilter : public CObject {
public:
  CConditionFilter(int nBit, int nHideCode) : m_nBit(nBit), m_nHideCode(nHideCode) {}
  virtual void WriteByteCode() {}
  virtual void WriteParameters() {}
  BOOL IsActive() const { return m_bRows || m_bColumns; }

  CZRByteStream *m_pStream = nullptr;  // set by the filter around WriteByteCode
  CParamBlock *m_pParameters = nullptr;  // set by the filter around WriteParameters
  int32_t m_nBit;
  int32_t m_nHideCode;
  BYTE m_bRows = 0;
  BYTE m_bColumns = 0;
};

// Tested by the server as bit 0 without byte code.
class CZeroCondition : public CConditionFilter {
public:
  CZeroCondition() : CConditionFilter(0, HIDE_CODE) {}
  static constexpr int HIDE_CODE = 4;
};

class CExceptionCondition : public CConditionFilter {
public:
  CExceptionCondition(int nBit, double dLow, double dHigh)
      : CConditionFilter(nBit, HIDE_CODE), m_dLow(dLow), m_dHigh(dHigh) {}
  static constexpr int HIDE_CODE = 8;
  void WriteByteCode() override;

  double m_dLow;
  double m_dHigh;
};

class CThresholdCondition : public CConditionFilter {
public:
  explicit CThresholdCondition(int nBit) : CConditionFilter(nBit, 0) {}
  void WriteByteCode() override;
  void WriteParameters() override;

  int32_t m_nPercent = 80;
};

// Which exception ranges of the hiding style take part, and the mask a
// member's format asks for.
class CExceptionRangeMaps {
public:
  // The most conditions a mask holds; the zero condition takes bit 0.
  static constexpr int kMaxConditions = 32;
  // The bit of a range tested on this side.
  static constexpr int32_t kLocalBit = -1;

  explicit CExceptionRangeMaps(CMainDoc *pDocument);
  ~CExceptionRangeMaps();
  CExceptionRangeMaps(const CExceptionRangeMaps &) = delete;
  CExceptionRangeMaps &operator=(const CExceptionRangeMaps &) = delete;

  // An exception condition per hidden range of every definition while bits
  // last; ranges of driven definitions and those past the last bit are
  // tested locally. Whether a condition was added.
  BOOL BuildConditions(CPtrArray &conditions);
  // Whether a definition (only line-driven ones when asked) has hidden ranges.
  BOOL HasHiddenRanges(BOOL bOnlyLineDriven) const;
  // 0 for no hidden range, -1 for ranges tested locally, else the range bits.
  int32_t GetMemberMask(CAxisMember *pMember);
  // The range's bit; false when it is no hidden range taking part.
  BOOL LookupRangeBit(CZRExceptRange *pRange, int32_t &nBit) const;

private:
  CMap<void *, void *, int32_t, int32_t> m_rangeBits;
  CMap<void *, void *, CPtrArray *, CPtrArray *> m_hiddenRanges;
  CMap<LONG, LONG, int32_t, int32_t> m_maskCache;
  CFormatList *m_pFormats;
  CMainDoc *m_pDocument;
};

class CRemoteFilter : public CObject {
public:
  // nFlags: the refresh's request mask (4 zero suppression, 8 80/20, 0x20).
  CRemoteFilter(CZRDatagrid *pDatagrid, int nFlags);
  ~CRemoteFilter() override;
  CRemoteFilter(const CRemoteFilter &) = delete;
  CRemoteFilter &operator=(const CRemoteFilter &) = delete;

  BOOL Prepare();
  int Run();

  // What a run built, for those who look at it.
  const CPtrArray &GetConditions() const { return m_conditions; }
  const CZRByteStream &GetConditionStream() const { return m_conditionStream; }
  const CParamBlock &GetGlobalBlock() const { return m_globals; }
  const CParamBlock &GetAxisBlock(int nAxis) const { return m_requests[nAxis & 1].parameters; }
  const CZRByteStream &GetAxisStream(int nAxis) const { return m_requests[nAxis & 1].stream; }
  const CZRByteStream &GetLayerStream() const { return m_layerStream; }
  DWORD GetConditionBits(int nAxis) const { return m_requests[nAxis & 1].conditionBits; }
  int GetEntryCount(int nAxis) const { return int(m_requests[nAxis & 1].entries.size()); }
  CAxisMember *GetEntryMember(int nAxis, int nEntry) const;
  const CDWordArray &GetLocalOnly(int nAxis) const { return m_localOnly[nAxis & 1]; }
  CThresholdCondition *GetThresholdCondition() const { return m_pThreshold; }
  BOOL IsIncomplete() const { return m_bIncomplete; }

protected:
  // The data server's filter query (through the session); virtual so that
  // tests answer it.
  virtual WORD SendQuery(const ZRDS_FILTER_REQUEST &rows, const ZRDS_FILTER_REQUEST &columns, const DWORD *pContext,
                         ZRDS_FILTER_RESULT **ppResult);
  virtual void FreeResult(ZRDS_FILTER_RESULT *pResult);

private:
  struct Entry {
    CAxisMember *pMember;
    int32_t nIndex;  // in the actual list
    int32_t nMask;
  };
  struct AxisRequest {
    std::vector<Entry> entries;
    std::vector<ZRDS_FILTER_ENTRY> sent;  // id and mask of each entry
    DWORD conditionBits = 0;
    CZRByteStream stream{256};
    CParamBlock parameters;
    int32_t nPlain = 0;
  };

  CReportAxes *Axes() const;
  BOOL FailsNestTest(int nAxis) const;
  BOOL IsFilteredBy8020(int nAxis) const;
  int KeyWeight(CAxisMember *pMember) const;
  void AddThresholdCondition();
  int BuildLayerContext();
  int BuildAxisRequest(int nAxis);
  void WriteConditions();
  void ApplyResults(const ZRDS_FILTER_RESULT &result);
  void ApplyValues(const ZRDS_FILTER_RESULT &result);
  void ApplyMasks(int nAxis, const ZRDS_FILTER_LINE *pResults, DWORD nCount);
  void ApplyLocalTests(int nAxis, BOOL &bChanged);
  void ApplyRanks(int nAxis, const ZRDS_FILTER_LINE *pResults, DWORD nCount);
  void ApplyAutoExceptThreshold();
  void Build8020List(int nAxis, const ZRDS_FILTER_LINE *pResults, DWORD nCount);
  // The "Other" standing for the replaced lines in front of the summary
  // closing them, with their categories at the level given; null when
  // memory ran out (nothing is left behind).
  CAxisMember *NewOtherMember(int nAxis, CAxisMember *pSummary, const std::vector<CAxisMember *> &replaced, int nLevel);

  CCurrentHeapScope m_heapScope;
  int32_t m_nZeroRows = 0;
  int32_t m_nZeroColumns = 0;
  CAxisMember *m_pRankedBy[2] = {nullptr, nullptr};
  int32_t m_nFlags;
  CQGTranslator m_translator;
  CZRDatagrid *m_pDatagrid;
  CZRRawBuffer m_keyBuffer;
  CRankInfo *m_pAxisRankInfo[2] = {nullptr, nullptr};
  BYTE m_bClearedMask = 0;
  CDWordArray m_untranslated[2];
  CDWordArray m_localOnly[2];
  int32_t m_bHiddenCodeOne[2] = {0, 0};
  int32_t m_bIncomplete = 0;
  CExceptionRangeMaps m_exceptionMaps;
  CThresholdCondition *m_pThreshold = nullptr;
  CPtrArray m_conditions;
  AxisRequest m_requests[2];
  BOOL m_bFiltered8020[2] = {0, 0};
  CZRByteStream m_conditionStream{64};
  CZRByteStream m_layerStream{64};
  CParamBlock m_globals;
};
