#pragma once

#include "toolkit/TForm.h"

#include <gtest/gtest.h>

#include <memory>

// A form of the definition's outer size, and controls added to it by name
// and bounds.
class FormTest : public ::testing::Test {
protected:
    template <typename Control>
    Control& add(const char* name, int left, int top, int width, int height)
    {
        auto* control = new Control(form_.get());
        control->SetName(name);
        control->SetParent(form_.get());
        control->SetBounds(left, top, width, height);
        return *control;
    }

    std::unique_ptr<TForm> form_ = [] {
        auto form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 800, 600);  // client 792 by 573 in the pinned frame
        return form;
    }();
};
