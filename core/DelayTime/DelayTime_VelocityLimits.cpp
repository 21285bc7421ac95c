/*
 * Builds the list of velocity bounds either as 20 default entries or from a buffer, and writes it
 * back in the order it is read: magic, version, count, then the entries. A wrong magic, another
 * version or a count that does not fit leaves the list empty, and get() then fills it with
 * defaults on demand.
 */
#include "DelayTime/DelayTime_VelocityLimits.h"

#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/RecordCheck.h"

namespace Velmora {

namespace {
const char* const kFile = "DelayTime/delaytime_velocitylimits";
}

DelayTime_VelocityLimits::DelayTime_VelocityLimits()
{
    for (int32_t i = 0; i < 20; ++i)
        m_list.push_back(std::make_shared<DelayTime_VelocityLimits_Entry>());
}

DelayTime_VelocityLimits::DelayTime_VelocityLimits(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer || record_bytesLeft(*buffer) < 8)
        return;
    if (buffer->getInt32() != Magic)
        return;
    if (buffer->getInt32() != Version)
        return;
    const int32_t count = buffer->getInt32();
    // A damaged count must not allocate more entries than the record can hold.
    if (!record_fits(*buffer, count, DelayTime_VelocityLimits_Entry::RecordBytes)) {
        Errors::handle("bad count", __LINE__, kFile);
        return;
    }
    for (int32_t i = 0; i < count; ++i)
        m_list.push_back(std::make_shared<DelayTime_VelocityLimits_Entry>(buffer));
}

std::shared_ptr<DelayTime_VelocityLimits> DelayTime_VelocityLimits::instance(const std::shared_ptr<Buffer>& buffer)
{
    return std::make_shared<DelayTime_VelocityLimits>(buffer);
}

void DelayTime_VelocityLimits::serialize(const std::shared_ptr<Buffer>& buffer) const
{
    if (!buffer)
        return;
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    buffer->putInt32(static_cast<int32_t>(m_list.size()));
    for (const auto& entry : m_list)
        entry->serialize(buffer);
}

std::shared_ptr<DelayTime_VelocityLimits_Entry> DelayTime_VelocityLimits::get(int32_t branch)
{
    if (branch < 1)
        branch = 1;
    // The position in the list is the branch number itself, so the size must exceed it: asking a
    // list of 20 for branch 22 appends three entries, at positions 20 to 22.
    while (m_list.size() <= static_cast<size_t>(branch))
        m_list.push_back(std::make_shared<DelayTime_VelocityLimits_Entry>());
    return m_list[static_cast<size_t>(branch)];
}

} // namespace Velmora
