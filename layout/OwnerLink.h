// A one-word link to an owner: cleared at construction, set later.
#pragma once

class COwnerLink {
public:
  COwnerLink() = default;
  explicit COwnerLink(void *pOwner) : m_pOwner(pOwner) {}
  void SetOwner(void *pOwner) { m_pOwner = pOwner; }
  void *GetOwner() const { return m_pOwner; }

private:
  void *m_pOwner = nullptr;
};
