/*
 * Maps tool ids to their undo captions and sorts ids into brush tools and selection tools by fixed
 * numbers.
 */
#include "editor/core/tools.h"

#include <array>

QString ToolName(int tool) {
  // Entries are in id order, with an empty one for id 0; the static array is built on the first
  // call.
  static const std::array<QString, kToolCount> kNames = {
      QString(),
      QStringLiteral("размытие"),
      QStringLiteral("осветление"),
      QStringLiteral("штамп"),
      QStringLiteral("стирание"),
      QStringLiteral("затемнение"),
      QStringLiteral("насыщеность"),
      QStringLiteral("резкость +"),
      QStringLiteral("смазывание"),
      QStringLiteral("выделение прямоугольное"),
      QStringLiteral("кисть"),
      QStringLiteral("пластика"),
      QStringLiteral("выделение овальное"),
      QStringLiteral("выделение произвольное"),
      QStringLiteral("волшебная палочка"),
      QStringLiteral("заливка"),
      QStringLiteral("кисть истории"),
      QStringLiteral("выбор цвета"),
  };
  return tool >= 0 && tool < kToolCount ? kNames[size_t(tool)] : QString();
}

// Ids 0 and 17 belong to neither this set nor the selection set.
bool IsBrushTool(int tool) { return (tool >= 1 && tool <= 8) || tool == 10 || tool == 11 || tool == 15 || tool == 16; }

bool IsSelectionTool(int tool) { return tool == 9 || tool == 12 || tool == 13 || tool == 14; }
