#pragma once

#include "toolkit/TComponent.h"

#include <string>

// The link between data-aware controls and a data set. Not a visual control.
class TDataSource : public TComponent {
public:
    using TComponent::TComponent;

    TOOLKIT_CLASS_INFO

    const std::string& DataSet() const { return dataSet_; }
    void SetDataSet(const std::string& name) { dataSet_ = name; }

private:
    std::string dataSet_;
};
