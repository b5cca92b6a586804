#include "common/file_reason.h"

#include <locale.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace common {

namespace {

// The C library's reasons the windows meet, by error number: matched on the text
// the library gives in its own (C locale) English.
struct ErrnoReason {
    int code;
    const char* chinese;
};

constexpr ErrnoReason kErrnoReasons[] = {
    {ENOENT, "没有这个文件或文件夹"},
    {EACCES, "没有权限"},
    {EPERM, "不允许这样操作"},
    {EROFS, "文件系统是只读的"},
    {ENOSPC, "磁盘已满"},
    {EDQUOT, "超出了磁盘配额"},
    {EISDIR, "这是一个文件夹"},
    {ENOTDIR, "路径中有一段不是文件夹"},
    {ENAMETOOLONG, "文件名太长"},
    {ELOOP, "符号链接的层数太多"},
    {EMLINK, "链接太多"},
    {EIO, "输入/输出错误"},
    {EFBIG, "文件太大"},
    {EMFILE, "本程序打开的文件太多"},
    {ENFILE, "系统中打开的文件太多"},
    {ENOMEM, "内存不足"},
    {EBUSY, "设备或资源正忙"},
    {ETXTBSY, "文件正被使用"},
    {EEXIST, "文件已存在"},
    {EXDEV, "不能跨文件系统移动"},
    {ENXIO, "没有这个设备或地址"},
    {ENODEV, "没有这个设备"},
    {EAGAIN, "资源暂时不可用"},
    {EINVAL, "参数无效"},
    {EBADF, "文件描述符无效"},
    {ESTALE, "网络文件的句柄已失效"},
    {ETIMEDOUT, "连接超时"},
    {EOVERFLOW, "数值超出范围"},
};

// The one writer's and the bounded reader's own reasons.
struct OwnReason {
    const char* english;
    const char* chinese;
};

constexpr OwnReason kOwnReasons[] = {
    {"it is a folder", "这是一个文件夹"},
    {"it is a symbolic link", "这是一个符号链接，不写入它所指的文件"},
    {"it is a FIFO", "这是一个命名管道（FIFO），不是普通文件"},
    {"it is a device", "这是一个设备，不是普通文件"},
    {"it is not a regular file", "这不是普通文件"},
    {"it is read-only", "文件是只读的"},
    {"it belongs to another user", "文件属于其他用户"},
    {"out of memory", "内存不足"},
};

// The English text of error number `code`, whatever the process's locale.
std::string englishOf(int code)
{
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return c ? ::strerror_l(code, c) : std::string();
}

}  // namespace

QString fileReason(const std::string& reason)
{
    for (const OwnReason& r : kOwnReasons)
        if (reason == r.english)
            return QString::fromUtf8(r.chinese);
    // "larger than N bytes": the bounded reader's limit.
    static const std::string larger = "larger than ", bytes = " bytes";
    if (reason.starts_with(larger) && reason.ends_with(bytes) && reason.size() > larger.size() + bytes.size()) {
        const std::string n = reason.substr(larger.size(), reason.size() - larger.size() - bytes.size());
        if (n.size() <= 18 && n.find_first_not_of("0123456789") == std::string::npos) {
            const unsigned long long limit = std::stoull(n);
            QString text = QStringLiteral("文件超过 %1 字节的上限").arg(limit);
            if (limit % (1024 * 1024) == 0)
                text += QStringLiteral("（%1 MiB）").arg(limit / (1024 * 1024));
            return text;
        }
    }
    for (const ErrnoReason& r : kErrnoReasons)
        if (reason == englishOf(r.code))
            return QString::fromUtf8(r.chinese);
    return QString::fromLocal8Bit(reason.c_str());
}

}  // namespace common
