/*
 * Builds file-URL drag data and sends a widget the enter, move and drop events of a desktop drag,
 * in that order.
 */
#include "dropsteps.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <memory>

namespace ShellTest {

QMimeData *localFileUrls(const QStringList &paths)
{
    auto *data = new QMimeData;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data->setUrls(urls);
    return data;
}

bool dropAt(QWidget *target, const QPoint &at, QMimeData *data)
{
    // Ownership passes here, so the data is deleted on return, after all three events have used
    // it.
    const std::unique_ptr<QMimeData> owner(data);
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, offered, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, offered, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent dropped(at, offered, data, Qt::LeftButton, Qt::NoModifier);
    // Cleared first so the result reflects only whether the target accepted the drop.
    dropped.setAccepted(false);
    QApplication::sendEvent(target, &dropped);
    return dropped.isAccepted();
}

} // namespace ShellTest
