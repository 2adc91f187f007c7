// The writer: the text form of a node tree, indented by the document's
// pretty-printing state, with line feeds only. The parser reads it back.
#include <cstring>

#include "XMLDocument.h"

class CXMLWriter {
public:
  static void WriteNode(const CXMLElement &node, CXMLString &out, int level);

private:
  static void WriteAttributes(const CXMLElement &node, CXMLString &out);
  static void WriteChildren(const CXMLElement &node, CXMLString &out);
  static void WriteElement(const CXMLElement &node, CXMLString &out, int level);
  static void WriteCDATA(const CXMLString &text, CXMLString &out);
  static void NewLine(const CXMLDocument &doc, CXMLString &out);
};

void CXMLDocument::Write(CXMLString &out) {
  for (const CXMLElement *node = m_pRoot; node; node = node->GetNextSibling())
    node->Write(out, 1);
}

void CXMLElement::Write(CXMLString &out, int level) const { CXMLWriter::WriteNode(*this, out, level); }

void CXMLWriter::WriteNode(const CXMLElement &node, CXMLString &out, int level) {
  switch (node.m_type) {
  case XML_NODE_DECLARATION:
    out += "<?";
    out += node.m_name;
    WriteAttributes(node, out);
    out += "?>";
    WriteChildren(node, out);
    break;
  case XML_NODE_COMMENT:
    out += "<!--";
    out += node.m_text;
    out += "-->";
    break;
  case XML_NODE_CDATA:
    WriteCDATA(node.m_text, out);
    break;
  case XML_NODE_ELEMENT:
    WriteElement(node, out, level);
    break;
  case XML_NODE_TEXT:
    out += node.m_text;
    break;
  case XML_NODE_MARKUP:
    out += "<!";
    out += node.m_name;
    out += ' ';
    out += node.m_text;
    out += '>';
    WriteChildren(node, out);
    break;
  default:
    break;
  }
}

void CXMLWriter::WriteAttributes(const CXMLElement &node, CXMLString &out) {
  for (const CXMLAttribute *a = node.m_pFirstAttribute; a; a = a->GetNext()) {
    const char *name = a->GetName();
    if (*name)
      out += ' ';
    out += name;
    out += "=\"";
    const char *value = a->GetValueText();
    XMLEscape(value, static_cast<int>(strlen(value)), out);
    out += '"';
  }
}

void CXMLWriter::WriteChildren(const CXMLElement &node, CXMLString &out) {
  for (const CXMLElement *c = node.m_pFirstChild; c; c = c->m_pNextSibling)
    WriteNode(*c, out, 1);
}

void CXMLWriter::NewLine(const CXMLDocument &doc, CXMLString &out) {
  out += '\n';
  for (int i = 0; i < doc.m_nIndent; ++i)
    out += ' ';
}

// An element read as an empty tag is written as one again; once it has
// been given text or children it is written with them, not as an empty tag
// that would drop them.
void CXMLWriter::WriteElement(const CXMLElement &node, CXMLString &out, int level) {
  CXMLDocument *doc = node.m_pDocument;
  const bool indent = doc && doc->m_bIndent;
  const int shift = indent ? level * doc->m_nIndentStep : 0;
  if (indent) {
    doc->m_nIndent += shift;
    NewLine(*doc, out);
  }
  out += '<';
  out += node.m_name;
  WriteAttributes(node, out);
  if (node.m_text.IsEmpty() && !node.m_pFirstChild) {
    out += "/>";
  } else {
    out += '>';
    if (node.m_bTextDecoded)
      XMLEscape(node.m_text.GetString(), node.m_text.GetLength(), out);
    else
      out += node.m_text;
    WriteChildren(node, out);
    if (node.m_pFirstChild && indent)
      NewLine(*doc, out);
    out += "</";
    out += node.m_name;
    out += '>';
  }
  if (indent)
    doc->m_nIndent -= shift;
}

// Every "]]>" of the text is written doubled; the parser reads the pair
// back as one.
void CXMLWriter::WriteCDATA(const CXMLString &text, CXMLString &out) {
  out += "<![CDATA[";
  const char *p = text.GetString();
  const char *end = p + text.GetLength();
  while (const void *hit = memmem(p, static_cast<size_t>(end - p), "]]>", 3)) {
    const char *close = static_cast<const char *>(hit) + 3;
    out.Append(p, static_cast<int>(close - p));
    out += "]]>";
    p = close;
  }
  out.Append(p, static_cast<int>(end - p));
  out += "]]>";
}
