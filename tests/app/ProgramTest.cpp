// The program's own window beyond its layout: what its handlers do.

#include "app/TForm1.h"
#include "tests/support/HiveForTest.h"
#include "tests/support/ToolkitTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The window as the program creates it: loaded, fitted, and OnCreate run.
std::unique_ptr<TForm1> createWindow()
{
    auto form = std::make_unique<TForm1>(nullptr);
    form->AfterConstruction();
    return form;
}

class ProgramTest : public ::testing::Test {
protected:
    HiveForTest hive_;
};

TEST_F(ProgramTest, TheButtonSetsEveryStringGridColumnToTwentyPixels)
{
    const auto form = createWindow();
    ASSERT_EQ(form->StringGrid1->ColWidths(2), 58);
    for (int clicks = 1; clicks <= 2; ++clicks) {
        form->Button1->Click();
        for (int column = 0; column < form->StringGrid1->ColCount(); ++column)
            EXPECT_EQ(form->StringGrid1->ColWidths(column), 20) << clicks << " clicks, column " << column;
        EXPECT_EQ(form->StringGrid1->DefaultColWidth(), 20);
    }
}

}  // namespace
