// A device context that keeps the chart bitmap it is handed and writes it
// to a file as a whole BMP (the 14-byte file header in front of the
// engine's bytes), and keeps the text lines the engine hands it without
// painting them. Everything else it does exactly as CvDC does, so the
// chart layouts measure and place the same numbers as in a conversion.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "vDC.h"

class CImageDC : public CvDC {
public:
  static constexpr size_t kFileHeaderSize = 14;

  explicit CImageDC(std::string path) : m_path(std::move(path)) {}

  // Keeps the bytes (an information header, its colour table and the
  // pixels) and writes them with a file header to the path; the file is
  // replaced whole or not at all, and only a regular file is replaced. 0,
  // keeping nothing, for no bytes or bytes that do not hold a bitmap; 0 also
  // when the file cannot be written.
  BOOL TakeBitmap(const void *pData, DWORD nSize, int nWidth, int nHeight) override;

  // One text line of a chart as the engine placed it, in the chart's
  // device units.
  struct ChartText {
    CRect rect;
    int nJustification;  // 0 left, 1 centred, 2 right
    std::string text;
    std::string face;
    int nSize;
    COLORREF crColour;
  };
  // Keeps the line; 1.
  BOOL DrawChartText(const CRect &rect, int nJustification, const char *pszText, const char *pszFace, int nSize,
                     COLORREF crColour) override;
  // The lines kept from now on belong to the next chart; 0 as CvDC.
  BOOL EndChartOutput(int, int, int, int) override;
  // The current chart's lines move down by 4, are cut to the chart
  // rectangle's width, and those ending in its left half are right-aligned,
  // towards the pie.
  void AdjustPieLabels(const CRect &chartRect) override;
  // Every line kept, the charts' in the order they were drawn.
  const std::vector<ChartText> &GetChartTexts() const { return m_texts; }

  // The bytes of the last bitmap taken; empty when none was.
  const std::vector<BYTE> &GetBytes() const { return m_bytes; }
  // The last bitmap's size in pixels as its header gives it; 0 x 0 when none.
  int GetImageWidth() const { return m_nWidth; }
  int GetImageHeight() const { return m_nHeight; }
  const std::string &GetPath() const { return m_path; }
  // Whether the last bitmap reached the file.
  bool IsWritten() const { return m_bWritten; }
  // Why the last bitmap did not reach the file ("a symbolic link", "No
  // space left on device" ...); empty before any.
  const std::string &GetWriteFailure() const { return m_notWritten; }

private:
  std::string m_path;
  std::vector<BYTE> m_bytes;
  int m_nWidth = 0;
  int m_nHeight = 0;
  bool m_bWritten = false;
  std::string m_notWritten;
  std::vector<ChartText> m_texts;
  // The first line of the chart being drawn.
  size_t m_nChartStart = 0;
};
