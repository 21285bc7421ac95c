/*
 * Opens a velocity analysis folder and writes its options and picks back. The constructor works in
 * a fixed order: options first, because they give the axis, then the pick collection built on that
 * axis, then the files that were missing. The save methods write the current in-memory state to
 * the paths set at construction.
 */
#include "Velocity/VelocityManager.h"

#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Velocity/PickCollection.h"

namespace Velmora {

namespace {
constexpr const char* kSource = "Velocity/velocitypicks";
}

VelocityManager::VelocityManager(const std::string& name, const std::string& folder)
    : m_name(name), m_folder(folder), m_optionsPath(folder + "/options.ds"), m_streamPath(folder + "/stream"),
      m_picksPath(folder + "/picks")
{
    auto& fs = QuandorFileSystem::singleton();
    // An empty file counts as missing, so it is filled with defaults below and not reported as
    // damaged.
    const bool optionsMissing = !fs.file_exists(m_optionsPath) || fs.file_length(m_optionsPath) == 0;
    if (!optionsMissing) {
        bool damaged = false;
        m_options = fs.dataStore_readChecked(m_optionsPath, damaged);
        if (damaged)
            Errors::handle("Damaged options \"" + m_optionsPath + "\", using the defaults", __LINE__, kSource);
    }
    // Reached when there was no file to read or the read gave no store; the options below then all
    // take their defaults.
    if (!m_options)
        m_options = DataStore::instance();

    // A missing key is stored with its default; the clamped value goes only to the member.
    auto doubleOption = [this](const std::string& key, double defaultValue, double lo, double hi) {
        // A default added to an options file that already exists stays in memory until saveOptions
        // is called.
        if (!m_options->value_exists(key))
            m_options->value_putDouble(key, defaultValue);
        return m_options->value_getDouble_Range(key, defaultValue, lo, hi);
    };
    m_time0 = static_cast<float>(doubleOption("Time0", 0, 0, 10000));
    m_digi = static_cast<float>(doubleOption("Digi", 4, 0.001, 10000));
    if (!m_options->value_exists("Count"))
        m_options->value_putInt32("Count", 1000);
    // A stored Count of 5 gives m_count 20, while the store still holds 5.
    m_count = m_options->value_getInt32_Range("Count", 1000, 20, 100000);

    const bool picksMissing = !fs.file_exists(m_picksPath) || fs.file_length(m_picksPath) == 0;
    // The collection needs its axis before the read, because the pick records carry none and take
    // it from here.
    m_picks = std::make_shared<PickCollection>(m_time0, m_digi, m_count);
    if (!m_picks->read(m_picksPath))
        Errors::handle("Picks \"" + m_picksPath + "\" failed to read; the file is left as it is", __LINE__, kSource);

    // Opening writes only what is missing: a file that failed to read is kept for the user.
    if (optionsMissing)
        saveOptions();
    if (picksMissing)
        savePicks();
}

void VelocityManager::saveOptions()
{
    QuandorFileSystem::singleton().dataStore_save(m_optionsPath, m_options);
}

void VelocityManager::savePicks()
{
    m_picks->save(m_picksPath);
}

void VelocityManager::saveAll()
{
    saveOptions();
    savePicks();
}

} // namespace Velmora
