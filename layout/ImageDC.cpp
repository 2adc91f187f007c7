/*
 * Turns the chart bitmap it is handed into a BMP file and collects the charts' text lines.
 * TakeBitmap checks the bytes, keeps them and saves them behind a new file header. DrawChartText
 * appends to one list for all charts; AdjustPieLabels changes the lines added since the last
 * EndChartOutput, so it must run before that call closes the chart.
 */
#include "ImageDC.h"

#include <algorithm>

#include "DibBlock.h"
#include "winsave.h"

namespace {

// Low byte first, the byte order of BMP files: 0x1234 is stored as 34 12.
void Put16(std::vector<BYTE> &out, uint32_t value) {
  out.push_back(BYTE(value));
  out.push_back(BYTE(value >> 8));
}

void Put32(std::vector<BYTE> &out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

}  // namespace

BOOL CImageDC::TakeBitmap(const void *pData, DWORD nSize, int, int) {
  m_bytes.clear();
  m_nWidth = m_nHeight = 0;
  m_bWritten = false;
  m_notWritten = "not a bitmap";
  const auto *pBytes = static_cast<const BYTE *>(pData);
  DibLayout layout;
  if (!pBytes || nSize == 0 || ReadDibLayout(pBytes, nSize, layout, false) != DibCheck::kOk || layout.bCore)
    return 0;
  // Every pixel the header promises must be there; the file's offsets are
  // 32-bit words.
  const uint64_t head = uint64_t(layout.nHeaderSize) + layout.nColorTableSize;
  if (layout.nImageSize > nSize - head) return 0;
  const uint64_t fileSize = kFileHeaderSize + head + layout.nImageSize;
  if (fileSize > UINT32_MAX) return 0;

  m_bytes.assign(pBytes, pBytes + head + layout.nImageSize);
  m_nWidth = layout.nWidth;
  m_nHeight = layout.nHeight;
  std::vector<BYTE> fileHeader;
  fileHeader.reserve(kFileHeaderSize);
  fileHeader.push_back('B');
  fileHeader.push_back('M');
  Put32(fileHeader, uint32_t(fileSize));
  Put16(fileHeader, 0);
  Put16(fileHeader, 0);
  // Offset of the pixels: a 40-byte header and 256 four-byte colours give 14 + 40 + 1024 = 1078.
  Put32(fileHeader, uint32_t(kFileHeaderSize + head));
  const vqwin::SaveResult saved = vqwin::SaveFileWhole(
      m_path.c_str(), {{fileHeader.data(), fileHeader.size()}, {m_bytes.data(), m_bytes.size()}},
      vqwin::SaveKind::kExport);
  m_bWritten = saved.Saved();
  if (!m_bWritten) m_notWritten = vqwin::SaveFailureReason(saved);
  return m_bWritten ? 1 : 0;
}

BOOL CImageDC::DrawChartText(const CRect &rect, int nJustification, const char *pszText, const char *pszFace,
                             int nSize, COLORREF crColour) {
  m_texts.push_back({rect, nJustification, pszText ? pszText : "", pszFace ? pszFace : "", nSize, crColour});
  return 1;
}

BOOL CImageDC::EndChartOutput(int, int, int, int) {
  m_nChartStart = m_texts.size();
  return 0;
}

void CImageDC::AdjustPieLabels(const CRect &chartRect) {
  const LONG width = chartRect.Width();
  for (size_t i = m_nChartStart; i < m_texts.size(); ++i) {
    ChartText &item = m_texts[i];
    item.rect.OffsetRect(0, 4);
    item.rect.left = std::max<LONG>(item.rect.left, 0);
    item.rect.right = std::min(item.rect.right, width);
    // The cut edge is doubled in 64 bits, which cannot overflow. In a width of 200, a line ending
    // at 90 becomes right-aligned and one ending at 100 keeps its justification.
    if (2 * int64_t(item.rect.right) < width) item.nJustification = 2;
  }
}
