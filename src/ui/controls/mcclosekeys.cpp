/*
 * Gives a window two shortcuts, Escape and Ctrl+W, that close it while it is active; each shortcut
 * is a child of the window.
 */
#include "mcclosekeys.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace MCCloseKeys {

void install(QWidget *window)
{
    for (const QKeySequence &keys :
         {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto *shortcut = new QShortcut(keys, window);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, window, &QWidget::close);
    }
}

} // namespace MCCloseKeys
