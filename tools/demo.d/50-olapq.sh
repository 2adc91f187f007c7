#!/usr/bin/env bash
# Shows the sample cube as the OLAP provider answers it through the OLE DB
# layer: a schema rowset and the cells of an MDX statement.
set -euo pipefail
bin=$1/bin
echo
echo "== Levels of the sample cube through the OLAP provider (olapq rowset LEVELS)"
"$bin/olapq" --catalog sales rowset LEVELS "" "" Sales | cut -f4,5,7,10-12
echo
statement='SELECT {[Measures].[Revenue], [Measures].[Margin %]} ON COLUMNS,
  CROSSJOIN({[Years].[2024], [Years].[2025]}, {[Channels].[Retail], [Channels].[Online]}) ON ROWS
  FROM [Sales] WHERE ([Regions].[Europe])'
echo "== An MDX statement's cells (olapq mdx)"
echo "$statement"
"$bin/olapq" --catalog sales mdx "$statement"
