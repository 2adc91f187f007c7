/*
 * Fills the two page lists with consecutive indexes from 0, so 3 displayed layers give 0, 1, 2 in
 * the first list; rows go to the second. A null axis set counts as zero members.
 */
#include "PrintSettings.h"

#include "ReportAxes.h"

namespace {

constexpr int kRowAxis = 0;
constexpr int kLayerAxis = 2;

void FillIndexes(CList<int32_t, int32_t> &list, CReportAxes *pAxes, int nAxis) {
  int count = pAxes ? pAxes->GetMemberCount(nAxis, AXIS_LIST_DISPLAYED) : 0;
  for (int32_t i = 0; i < count; ++i) list.AddTail(i);
}

}  // namespace

CPrintSettings::CPrintSettings(CReportAxes *pAxes) : m_pAxes(pAxes) {
  m_style.m_nFurther[0] = 0;
  m_style.m_nFurther[1] = 1;
  m_style.m_nFurther[2] = 1;
  m_pages.m_nCounters[0] = 2;
  m_pages.m_nCounters[1] = 1;
  m_pages.m_nCounters[2] = 1;
  FillIndexes(m_pages.m_lists[0], pAxes, kLayerAxis);
  FillIndexes(m_pages.m_lists[1], pAxes, kRowAxis);
}
