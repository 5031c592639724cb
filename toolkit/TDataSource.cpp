/*
 * Publishes the data source's properties AutoEdit, DataSet and Enabled.
 */
#include "toolkit/TDataSource.h"

TOOLKIT_CLASS_INFO_DEFINITION(TDataSource, TComponent, {"AutoEdit"}, {"DataSet"}, {"Enabled"})
