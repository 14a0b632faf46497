#pragma once

#include "app/rv_data_view_doc.h"

// The algorithm settings dialogs of the single-feature commands. Each shows the record's extrusion and
// the process-wide parameters of its kind and stores them on OK; false means Cancel (nothing stored).
// A parameter the parameters' setters reject raises their error; the values stored before it stay.
bool editHoleSettings(CRVDataViewDoc& doc, CRVDataViewDoc::Feature& hole);               // D1
bool editRoundSlotSettings(CRVDataViewDoc& doc, CRVDataViewDoc::Feature& slot);          // D2
bool editEdgeSettings(CRVDataViewDoc& doc, CRVDataViewDoc::Feature& edge);               // D3
bool editGapFlushSettings(CRVDataViewDoc& doc, CRVDataViewDoc::Feature& gapFlush);       // D4
bool editEdgeRefPairSettings(CRVDataViewDoc& doc, CRVDataViewDoc::Feature& pair);        // D5
bool editFixtureEdgeSettings(CRVDataViewDoc& doc, CRVDataViewDoc::Feature& fixtureEdge); // D6
