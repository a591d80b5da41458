#include "ui/SharedIconStyle_qt.h"

#include <QApplication>
#include <QWidget>

TSharedIconStyle::TSharedIconStyle() : QProxyStyle(QApplication::style()->name()) {}

QIcon TSharedIconStyle::standardIcon(StandardPixmap icon, const QStyleOption* option,
                                     const QWidget* widget) const {
    // An option can ask for a particular state or size: those requests are not shared.
    if (option) return QProxyStyle::standardIcon(icon, option, widget);
    const Qt::LayoutDirection direction =
        widget ? widget->layoutDirection() : QGuiApplication::layoutDirection();
    auto [entry, added] = icons_.try_emplace({icon, direction});
    if (added) entry->second = QProxyStyle::standardIcon(icon, option, widget);
    return entry->second;
}
