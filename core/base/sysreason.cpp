/*
 * Maps system error numbers and Qt file error kinds to Russian reason texts. SystemReasonText
 * holds the errno table. FileFailureReason prefers the errno its caller passes and falls back to
 * the file's Qt error. LastSystemReason reads errno itself, so it must be called before another
 * call can change errno.
 */
#include "core/base/sysreason.h"

#include <cerrno>

QString SystemReasonText(int systemError) {
  switch (systemError) {
    case ENOSPC:
      return QStringLiteral("Нет свободного места на диске");
#ifdef EDQUOT
    // Kept inside a guard because not every system defines EDQUOT.
    case EDQUOT:
      return QStringLiteral("Превышена дисковая квота");
#endif
    case EROFS:
      return QStringLiteral("Диск или папка доступны только для чтения");
    // Both kinds of access refusal read the same.
    case EACCES:
    case EPERM:
      return QStringLiteral("Нет прав доступа");
    case ENOENT:
      return QStringLiteral("Папка или файл не существует");
    case ENOTDIR:
      return QStringLiteral("Часть пути не является папкой");
    case EISDIR:
      return QStringLiteral("Указана папка, а не файл");
    case EEXIST:
      return QStringLiteral("Файл уже существует");
    case EFBIG:
      return QStringLiteral("Файл слишком велик");
    case ENAMETOOLONG:
      return QStringLiteral("Слишком длинное имя файла");
    case EIO:
      return QStringLiteral("Ошибка ввода-вывода");
    case EMFILE:
    case ENFILE:
      return QStringLiteral("Открыто слишком много файлов");
    case ENOEXEC:
      return QStringLiteral("Файл не является программой");
    case ENOMEM:
      return QStringLiteral("Недостаточно памяти");
    case EBUSY:
    case ETXTBSY:
      return QStringLiteral("Файл занят другой программой");
    case EINVAL:
      return QStringLiteral("Недопустимое имя файла");
    case ELOOP:
      return QStringLiteral("Слишком много символических ссылок в пути");
    case EXDEV:
      return QStringLiteral("Файл нельзя переместить на другой диск");
    case EOPNOTSUPP:
      return QStringLiteral("Файловая система этого не поддерживает");
    // Zero, which callers pass when no system error was left, reads as an unknown reason.
    case 0:
      return QStringLiteral("Причина неизвестна");
    default:
      // Any other number gives the general text with the number, for example "Системная ошибка
      // 123".
      return QStringLiteral("Системная ошибка %1").arg(systemError);
  }
}

QString FileFailureReason(const QFileDevice& file, int systemError) {
  // A nonzero errno wins over the Qt error kind, since it names the cause.
  if (systemError != 0) return SystemReasonText(systemError);
  switch (file.error()) {
    case QFileDevice::NoError:
      // A file that reports no error gives the same unknown-reason text as errno 0.
      return SystemReasonText(0);
    case QFileDevice::ReadError:
      return QStringLiteral("Ошибка чтения");
    case QFileDevice::WriteError:
      return QStringLiteral("Ошибка записи");
    case QFileDevice::ResourceError:
      return QStringLiteral("Недостаточно места или памяти");
    case QFileDevice::OpenError:
      return QStringLiteral("Файл не открывается");
    case QFileDevice::PermissionsError:
      // Reused so that a Qt permission error reads the same as a refused system call.
      return SystemReasonText(EACCES);
    case QFileDevice::AbortError:
      return QStringLiteral("Запись прервана");
    case QFileDevice::RenameError:
      return QStringLiteral("Файл не переименовывается");
    case QFileDevice::RemoveError:
      return QStringLiteral("Файл не удаляется");
    case QFileDevice::CopyError:
      return QStringLiteral("Файл не копируется");
    // These kinds have no wording of their own and get the general text below.
    case QFileDevice::PositionError:
    case QFileDevice::ResizeError:
    case QFileDevice::FatalError:
    case QFileDevice::TimeOutError:
    case QFileDevice::UnspecifiedError:
      break;
  }
  return QStringLiteral("Ошибка файловой операции");
}

QString LastSystemReason() { return SystemReasonText(errno); }

QString NotRegularFileReason() {
  return QStringLiteral("Это не обычный файл, а именованный канал, устройство или сокет");
}
