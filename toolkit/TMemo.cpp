#include "toolkit/TMemo.h"

#include "toolkit/CrispStyle.h"
#include "toolkit/QtBridge.h"

#include <QPlainTextEdit>

namespace {
QPlainTextEdit* editor(QWidget* widget) { return static_cast<QPlainTextEdit*>(widget); }
}

TMemo::TMemo(TComponent* AOwner) : TControl(AOwner, new QPlainTextEdit)
{
    toolkit::useCrispStyle(Widget());
    SetColor(clWindow);
    FontChanged();
}

const TClassInfo& TMemo::StaticClassInfo()
{
    static const TClassInfo info{"TMemo",
                                 &TControl::StaticClassInfo(),
                                 {{"Alignment", &info}, {"Color", &info}, toolkit::fontProperty(&info),
                                  {"Lines", &info}, {"ParentFont", &info}, {"ReadOnly", &info},
                                  {"ScrollBars", &info}, {"TabOrder", &info}, {"WordWrap", &info}}};
    return info;
}

std::vector<std::string> TMemo::Lines() const
{
    std::vector<std::string> lines;
    for (const QString& line : editor(Widget())->toPlainText().split('\n'))
        lines.push_back(line.toStdString());
    return lines;
}

void TMemo::SetLines(const std::vector<std::string>& lines)
{
    QStringList text;
    for (const auto& line : lines)
        text << toolkit::toQString(line);
    editor(Widget())->setPlainText(text.join('\n'));
}
