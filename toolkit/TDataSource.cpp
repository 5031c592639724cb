#include "toolkit/TDataSource.h"

const TClassInfo& TDataSource::StaticClassInfo()
{
    static const TClassInfo info{"TDataSource",
                                 &TComponent::StaticClassInfo(),
                                 {{"AutoEdit", &info}, {"DataSet", &info}, {"Enabled", &info}}};
    return info;
}
