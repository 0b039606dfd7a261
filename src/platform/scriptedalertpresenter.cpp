/*
 * Test double that records every presented alert and answers it from a script or from explicit
 * answer() calls. present() appends the alert and its parent to the record, kept until
 * clearRecord(), and adds a pending entry with a fresh id; a queued answer, if any, is taken at
 * once and applied by a zero timer that looks the entry up by id, since others may have gone by
 * then. Entries whose parent was destroyed are removed by dropOrphans() before anything answers or
 * withdraws, and skipped by the counting queries, so their completions never run.
 */
#include "scriptedalertpresenter.h"

#include "platformlogging.h"

#include <QTimer>

ScriptedAlertPresenter::ScriptedAlertPresenter(QObject *parent)
    : QObject(parent)
{}

ScriptedAlertPresenter::~ScriptedAlertPresenter() = default;

void ScriptedAlertPresenter::present(const Alert &alert, QWidget *parent, Completion completion)
{
    // Ids are never reused, so the timer below finds only its own alert; if that alert was
    // answered or withdrawn first, the search finds nothing and the queued answer is lost.
    const quint64 id = m_nextId++;
    m_alerts.append(alert);
    m_parents.append(parent);
    // hadParent tells an alert given no parent, which can never be orphaned, from one whose parent
    // was destroyed later and whose QPointer now reads null.
    m_pending.append({id, alert, parent, parent != nullptr, std::move(completion)});
    emit alertPresented(alert);
    if (m_queued.isEmpty())
        return;
    // The queued answer is used up even when it matches no button; the alert then stays pending.
    const Scripted scripted = m_queued.takeFirst();
    // Answered from the event loop, as a real alert is.
    QTimer::singleShot(0, this, [this, id, scripted] {
        dropOrphans();
        for (int i = 0; i < m_pending.size(); ++i) {
            if (m_pending.at(i).id == id) {
                if (!answerAt(i, scripted))
                    qCWarning(lcAlerts, "Queued answer \"%s\" matches no button of \"%s\"",
                              qPrintable(scripted.title),
                              qPrintable(m_pending.at(i).alert.messageText));
                return;
            }
        }
    });
}

void ScriptedAlertPresenter::withdraw(const QString &tag)
{
    if (tag.isEmpty())
        return;
    dropOrphans();
    // Walking backwards keeps takeAt from shifting the entries not yet visited.
    for (int i = m_pending.size() - 1; i >= 0; --i) {
        if (m_pending.at(i).alert.tag != tag)
            continue;
        const Alert alert = m_pending.takeAt(i).alert;
        emit alertWithdrawn(alert);
    }
}

void ScriptedAlertPresenter::queueAnswer(int button, bool suppressed)
{
    m_queued.append({button, QString(), suppressed});
}

void ScriptedAlertPresenter::queueAnswer(const QString &buttonTitle, bool suppressed)
{
    m_queued.append({-1, buttonTitle, suppressed});
}

bool ScriptedAlertPresenter::answer(int button, bool suppressed)
{
    dropOrphans();
    // Index 0 is the oldest because entries are appended in presenting order; orphans are dropped
    // first so a dead alert is never answered.
    return answerAt(0, {button, QString(), suppressed});
}

bool ScriptedAlertPresenter::answer(const QString &buttonTitle, bool suppressed)
{
    dropOrphans();
    return answerAt(0, {-1, buttonTitle, suppressed});
}

bool ScriptedAlertPresenter::answerAt(int index, const Scripted &scripted)
{
    if (index < 0 || index >= m_pending.size())
        return false;
    const int button = buttonIndex(m_pending.at(index).alert, scripted);
    if (button < 0)
        return false;
    // The entry leaves the list before its completion runs, so a completion that presents or
    // answers another alert sees a list without it.
    const Pending pending = m_pending.takeAt(index);
    AlertAnswer answer;
    answer.button = button;
    // A ticked box is only reported for an alert that shows the check box.
    answer.suppressed = scripted.suppressed && !pending.alert.suppressionText.isEmpty();
    if (pending.completion)
        pending.completion(answer);
    return true;
}

QList<Alert> ScriptedAlertPresenter::alerts() const
{
    return m_alerts;
}

QList<QPointer<QWidget>> ScriptedAlertPresenter::parents() const
{
    return m_parents;
}

int ScriptedAlertPresenter::pendingCount() const
{
    int count = 0;
    for (const Pending &pending : m_pending)
        count += pending.hadParent && !pending.parent ? 0 : 1;
    return count;
}

Alert ScriptedAlertPresenter::pendingAlert(int index) const
{
    for (const Pending &pending : m_pending) {
        if (pending.hadParent && !pending.parent)
            continue;
        if (index-- == 0)
            return pending.alert;
    }
    return Alert();
}

void ScriptedAlertPresenter::clearRecord()
{
    m_alerts.clear();
    m_parents.clear();
}

int ScriptedAlertPresenter::buttonIndex(const Alert &alert, const Scripted &scripted) const
{
    // No buttons means one implied "OK" at index 0: index 1 or title "Save" gives -1, title "OK"
    // gives 0; with buttons "Save", "Cancel", title "Cancel" gives 1 and "OK" gives -1.
    const int count = alert.buttons.isEmpty() ? 1 : alert.buttons.size();
    if (scripted.title.isEmpty())
        return scripted.button >= 0 && scripted.button < count ? scripted.button : -1;
    if (alert.buttons.isEmpty())
        return scripted.title == QLatin1String("OK") ? 0 : -1;
    return alert.buttons.indexOf(scripted.title);
}

void ScriptedAlertPresenter::dropOrphans()
{
    for (int i = m_pending.size() - 1; i >= 0; --i) {
        if (m_pending.at(i).hadParent && !m_pending.at(i).parent)
            m_pending.removeAt(i);
    }
}
