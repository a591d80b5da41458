// The application's style: the platform's own, except that each standard icon is made once and
// handed out again on every later request.
//
// Qt's styles load a fresh icon on every request, and every pixmap drawn from an icon is kept in
// QPixmapCache under a key of that icon's own pixmaps. Each message box asks for the icon of its
// OK button, so every box left cache entries behind that no later box could use: about 1.6 KiB a
// click, held until the cache reached its limit (10 MiB). A shared icon hits the first entries.
#pragma once

#include <QIcon>
#include <QProxyStyle>
#include <map>
#include <utility>

class TSharedIconStyle : public QProxyStyle {
    Q_OBJECT

public:
    // Wraps a new instance of the style that the application uses now.
    TSharedIconStyle();

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

private:
    // Arrows point the other way right to left, so the direction is part of the key.
    mutable std::map<std::pair<StandardPixmap, Qt::LayoutDirection>, QIcon> icons_;
};
