/*
 * Masking takes two parts: password echo mode hides the text, and a proxy style chooses the
 * character drawn in its place. All other style hints pass through to the base style.
 */
#include "app/PasswordEdit.h"

#include <QLineEdit>
#include <QProxyStyle>

namespace zarel {

namespace {
class StarMaskStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter) return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};
} // namespace

void MakePasswordEdit(QLineEdit* edit)
{
    auto* style = new StarMaskStyle;
    // A widget does not take ownership of a style set on it, so the edit is made its parent and
    // frees it.
    style->setParent(edit);
    edit->setStyle(style);
    edit->setEchoMode(QLineEdit::Password);
}

QLineEdit* NewPasswordEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    MakePasswordEdit(edit);
    return edit;
}

} // namespace zarel
