/*
 * Opens the photo editor as a modal dialog on a copy of a portrait and hands back the edited
 * picture. EditPortrait sets up and runs the editor. EditPersonPhoto runs EditPortrait for a
 * person who has a photo file, then passes the result to the project through ApplyEditedPhoto.
 */
#include "editor/photo_editor.h"

#include <QPointer>
#include <exception>

#include "core/base/uiservices.h"
#include "core/document/project.h"
#include "core/settings/appconsts.h"
#include "editor/core/photo_handover.h"
#include "editor/form_editor.h"

bool EditPortrait(QWidget* owner, const TBitmap32& portrait, TBitmap32& result) {
  try {
    // The QPointer becomes null if the editor is deleted while exec() runs its event loop, so the
    // check after exec() never touches a destroyed dialog.
    QPointer<TFormEditor> editor = new TFormEditor(owner);
    editor->SrcImg = portrait;
    if (owner) {
      const QWidget* top = owner->window();
      editor->move(top->pos());
      editor->resize(top->size());
    }
    const int code = editor->exec();
    bool ok = false;
    if (editor) {
      // An accepted dialog with an empty picture still counts as a failure, and `result` keeps its
      // old contents.
      ok = code == QDialog::Accepted && !editor->ResultPicture().Empty();
      if (ok) result = editor->ResultPicture();
      delete editor;
    }
    return ok;
  } catch (const std::exception& e) {
    ShowError(QString::fromUtf8(e.what()), MsgError);
    return false;
  }
}

bool EditPersonPhoto(QWidget* owner, TalbProject& project, int personIndex, const TBitmap32& shownPhoto,
                     TBitmap32* shownResult) {
  if (!project.FileList().GetPhFile(personIndex) || shownPhoto.Empty()) return false;
  TBitmap32 edited;
  if (!EditPortrait(owner, shownPhoto, edited)) return false;
  if (!ApplyEditedPhoto(project, personIndex, edited)) {
    // The editor has closed: without a word the user would take the edit as done.
    ShowError(MsgEditedPhotoRefused, MsgError);
    return false;
  }
  // The view's copy is filled only after the project took the picture, so the view never shows an
  // edit the person lacks.
  if (shownResult) *shownResult = std::move(edited);
  return true;
}
