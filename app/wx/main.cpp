/*
 * Entry point: wxIMPLEMENT_APP makes CRVDataViewApp the application object.
 */
#include "app/wx/rv_data_view_app.h"

wxIMPLEMENT_APP(CRVDataViewApp);
