#pragma once

#include "toolkit/TCollection.h"
#include "toolkit/TControl.h"

#include <string>

// One panel of a status bar: a fixed width and its text.
class TStatusPanel : public TCollectionItem {
public:
    using TCollectionItem::TCollectionItem;

    int Width() const { return width_; }
    void SetWidth(int width);
    const std::string& Text() const { return text_; }
    void SetText(const std::string& text);

private:
    int width_ = 50;
    std::string text_;
};

class TStatusPanels : public TCollection {
public:
    TStatusPanel* Add() { return AddItem<TStatusPanel>(); }
    TStatusPanel* operator[](int index) const { return static_cast<TStatusPanel*>(Items(index)); }
};

// A status bar of panels. Aligned to the bottom it sits on the form's bottom
// edge at the client area's full width; its last panel always reaches the
// bar's right end, and the size grip sits in its corner. With UseSystemFont
// it shows the system's status-bar font rather than the form's.
class TStatusBar : public TControl {
public:
    explicit TStatusBar(TComponent* AOwner);

    TOOLKIT_CLASS_INFO

    TStatusPanels& Panels() { return panels_; }
    const TStatusPanels& Panels() const { return panels_; }
    bool SimplePanel() const { return simplePanel_; }
    void SetSimplePanel(bool simple);
    bool SizeGrip() const { return sizeGrip_; }
    void SetSizeGrip(bool sizeGrip);
    bool UseSystemFont() const { return useSystemFont_; }
    void SetUseSystemFont(bool useSystemFont);

    // While it shows the system font, fitting moves it vertically only: it
    // keeps its height and its panels their widths.
    void ChangeScale(int m, int d) override;

private:
    TStatusPanels panels_;
    bool simplePanel_ = false;
    bool sizeGrip_ = true;
    bool useSystemFont_ = true;
};
