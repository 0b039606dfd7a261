/*
 * Moves the interface options between the settings file and MCOptions. loadUserDefaults fills
 * missing application-wide defaults and copies the stored dictionaries in. saveUserDefaults writes
 * the options' dictionaries back once both checks pass, and resetUserDefaults clears the file.
 * New-file templates get care on both sides: loading keeps only files the user owns and makes a
 * default when needed, and saving never lets a temporary templates folder replace what the file
 * held. applicationDidResignActive throttles saves through a clock that can be swapped out.
 */
#include "mcuserdefaults.h"

#include "mcfunctions.h"
#include "mcoptions.h"

#include <QLoggingCategory>
#include <QSettings>

Q_LOGGING_CATEGORY(lcMCUserDefaults, "lumarin.ui.shell.defaults")

namespace {

// Minimum gap between focus-loss saves. It is compared as an absolute difference, so a clock set
// back also has to wait.
constexpr qint64 resignSaveIntervalSeconds = 300;

// The stored templates that are files of the user's own; the others are never read.
QVariantList usableTemplates(const QVariantList &stored)
{
    QVariantList usable;
    for (const QVariant &entry : stored) {
        const QString path = entry.toMap().value(QStringLiteral("path")).toString();
        if (MCFunctions::isOwnRegularFile(path))
            usable.append(entry);
        else
            qCWarning(lcMCUserDefaults).noquote()
                << "Left out a New File template that is not a file of this user's own:" << path;
    }
    return usable;
}

QStringList storedDictionaries()
{
    // The view dictionaries are copied in as stored. The application-wide one is handled apart
    // because it gets defaults.
    return {MCOptions::IconController, MCOptions::ListController, MCOptions::ColumnController,
            MCOptions::MyContacts};
}

} // namespace

MCUserDefaults::MCUserDefaults(MCOptions *options, QSettings *settings, Check coreInitialized,
                               Check authenticated, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_settings(settings)
    , m_coreInitialized(std::move(coreInitialized))
    , m_authenticated(std::move(authenticated))
    , m_now([] { return QDateTime::currentDateTimeUtc(); })
{}

MCUserDefaults::~MCUserDefaults() = default;

void MCUserDefaults::setTemplatesPath(const QString &path, bool kept)
{
    m_templatesPath = path;
    m_templatesKept = kept;
}

void MCUserDefaults::setStartAtLogin(Check isEnabled, std::function<void(bool)> setEnabled)
{
    m_isStartAtLogin = std::move(isEnabled);
    m_setStartAtLogin = std::move(setEnabled);
}

void MCUserDefaults::setClock(std::function<QDateTime()> now)
{
    m_now = std::move(now);
}

void MCUserDefaults::loadUserDefaults()
{
    QVariantMap application = m_settings->value(MCOptions::AppDelegate).toMap();
    // Returns whether it inserted, so a caller can act only on the first fill. An existing key,
    // whatever its value, is left as it is.
    const auto fill = [&application](const QString &key, const QVariant &value) {
        if (application.contains(key))
            return false;
        application.insert(key, value);
        return true;
    };
    fill(MCOptions::FinderMoveDefaultAction, false);
    fill(MCOptions::OpenArchiveDefaultAction, false);
    fill(MCOptions::DeleteAskConfermation, true);
    fill(MCOptions::SoundsEnabled, true);
    // A list the user emptied stays empty; one whose every file is gone or unsafe is made anew.
    const QVariantList stored = application.value(MCOptions::NewFileSettings).toList();
    QVariantList templates = usableTemplates(stored);
    if ((!application.contains(MCOptions::NewFileSettings) ||
         (templates.isEmpty() && !stored.isEmpty())) &&
        !m_templatesPath.isEmpty())
        templates = MCFunctions::generateNewFileDictionary(m_templatesPath);
    // Example: stored [a, b], both foreign, and no templates path. The result is empty, so the key
    // is dropped, and a later load with a path generates afresh. With no key and a failed
    // generation, nothing is inserted.
    if (templates.isEmpty() && !stored.isEmpty())
        application.remove(MCOptions::NewFileSettings);
    else if (application.contains(MCOptions::NewFileSettings) || !templates.isEmpty())
        application.insert(MCOptions::NewFileSettings, templates);
    // Autostart is switched on only on the load that first fills the key; later loads keep
    // whatever the user chose.
    if (fill(MCOptions::WillStartAtLogin, true) && m_setStartAtLogin)
        m_setStartAtLogin(true);
    m_options->setDictionary(MCOptions::AppDelegate, application);

    // A missing key reads as an empty map, so on a first launch every view dictionary is still
    // set.
    for (const QString &name : storedDictionaries())
        m_options->setDictionary(name, m_settings->value(name).toMap());
}

bool MCUserDefaults::saveUserDefaults()
{
    // A missing check counts as a refusal, the same as a false answer.
    if (!m_coreInitialized || !m_coreInitialized())
        return false;
    if (!m_authenticated || !m_authenticated())
        return false;
    // Only the options' own dictionaries: other keys of the settings ("Colors") stay as they
    // are.
    for (const QString &name : m_options->dictionaryNames()) {
        QVariantMap dictionary = m_options->dictionary(name);
        // Paths into a folder that goes at quit would leave New File empty at the next start.
        if (name == MCOptions::AppDelegate && !m_templatesKept) {
            const QVariantMap stored = m_settings->value(name).toMap();
            if (stored.contains(MCOptions::NewFileSettings))
                dictionary.insert(MCOptions::NewFileSettings,
                                  stored.value(MCOptions::NewFileSettings));
            else
                dictionary.remove(MCOptions::NewFileSettings);
        }
        m_settings->setValue(name, dictionary);
    }
    // Flushes now, so status() reports whether this write reached the file.
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError) {
        qCWarning(lcMCUserDefaults)
            << "Could not write the settings file" << m_settings->fileName();
        return false;
    }
    return true;
}

void MCUserDefaults::resetUserDefaults()
{
    m_settings->clear();
    m_settings->sync();
    // The autostart entry is removed only when both hooks are set and it is on now.
    if (m_isStartAtLogin && m_setStartAtLogin && m_isStartAtLogin())
        m_setStartAtLogin(false);
}

bool MCUserDefaults::applicationDidResignActive(bool shuttingDown, bool didFinishSetup,
                                                bool signInWindowVisible)
{
    if (shuttingDown)
        return false;
    // Before setup finishes the sign-in state is not consulted. saveUserDefaults still applies its
    // own two checks afterwards.
    if (didFinishSetup && (signInWindowVisible || !m_authenticated || !m_authenticated()))
        return false;
    const QDateTime now = m_now();
    // Example: last save at 10:00:00. Losing focus at 10:04:59 is 299 seconds and skips; at
    // 10:05:00 it is 300 and saves. With no earlier save the stamp is invalid, so the save goes
    // ahead.
    if (m_lastResignSave.isValid() &&
        qAbs(m_lastResignSave.secsTo(now)) < resignSaveIntervalSeconds)
        return false;
    // The stamp moves even if the save below returns false, so a refused or failed save is not
    // retried for 300 seconds.
    m_lastResignSave = now;
    return saveUserDefaults();
}

bool MCUserDefaults::pathBarShownAtLoad() const
{
    return m_options->value(MCOptions::AppDelegate, MCOptions::PathBarIsVisible, true).toBool();
}

bool MCUserDefaults::statusBarHiddenAtLoad() const
{
    return m_options->value(MCOptions::AppDelegate, MCOptions::StatusBarIsInvisible, false)
        .toBool();
}
