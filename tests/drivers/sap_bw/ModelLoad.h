// Fills a cube model's dimensions (each with its root category) and measures
// from the provider's schema rowsets, as the metadata lists do, for tests of
// what builds on them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ZrdsplDatabase.h"
#include "ZrdsplSchema.h"

namespace driver_test {

inline CZRDSPLDatabase::RecordList ReadRowset(CZRDSPLDatabase *model, const vqole::GUID &schema, ULONG restrictions) {
  CZRDSPLRestrictions r;
  EXPECT_TRUE(r.SetText(3, model->m_strCube));
  r.cRestrictions = restrictions;
  WORD n = 0;
  CZRDSPLDatabase::RecordList rows;
  EXPECT_EQ(model->m_GetMemberRowset(schema, &r, ZRDSPL_MAX_CHILD_RETRIEVE, &n, &rows), vqole::S_OK);
  EXPECT_EQ(n, rows.size());
  return rows;
}

inline void LoadDimensions(CZRDSPLDatabase *model) {
  for (auto &row : ReadRowset(model, vqole::MDSCHEMA_DIMENSIONS, 3)) {
    std::unique_ptr<CZRDSPLDimension> dim(dynamic_cast<CZRDSPLDimension *>(row.release()));
    ASSERT_TRUE(dim);
    DWORD id = model->TakeObjectId();
    dim->m_rec.id = id;
    auto root = std::make_unique<CZRDSPLObject>();
    root->m_nKind = ZRDSPL_KIND_DIMENSION;
    root->m_rec.id = id;
    root->m_rec.dimensionId = id;
    root->m_strUniqueName = dim->DIMENSION_UNIQUE_NAME;
    model->m_pMapUniqueName[root->m_strUniqueName] = {id, ZRDSPL_KIND_DIMENSION};
    model->m_pMapCatId[id] = std::move(root);
    model->m_pMapDimId[id] = std::move(dim);
    model->m_nDimensions += 1;
  }
}

inline void LoadMeasures(CZRDSPLDatabase *model) {
  for (auto &row : ReadRowset(model, vqole::MDSCHEMA_MEASURES, 5)) {
    std::unique_ptr<CZRDSPLMeasure> measure(dynamic_cast<CZRDSPLMeasure *>(row.release()));
    ASSERT_TRUE(measure);
    DWORD id = model->TakeObjectId();
    measure->m_rec.id = id;
    measure->m_strFormat = "General";
    model->m_pMapMeasureId[id] = std::move(measure);
    model->m_nMeasures += 1;
  }
}

// The id of a cached dimension by unique name (0 when none).
inline DWORD DimensionId(CZRDSPLDatabase *model, const std::string &name) {
  for (const auto &[id, dim] : model->m_pMapDimId)
    if (dim->DIMENSION_UNIQUE_NAME == name) return id;
  return 0;
}

// Caches a member of a dimension, as the children lists do; returns its id.
inline DWORD AddMember(CZRDSPLDatabase *model, DWORD dimension, const std::string &uniqueName, LONG level) {
  auto member = std::make_unique<CZRDSPLObject>();
  DWORD id = model->TakeObjectId();
  member->m_nKind = ZRDSPL_KIND_MEMBER;
  member->m_rec.id = id;
  member->m_rec.dimensionId = dimension;
  member->m_strUniqueName = uniqueName;
  member->m_nLevelNumber = level;
  model->m_pMapCatId[id] = std::move(member);
  return id;
}

}  // namespace driver_test
