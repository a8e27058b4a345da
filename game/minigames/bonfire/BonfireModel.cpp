/*
 * Holds the rules of a puzzle in which six pieces must fill a 5 x 5 board. Refresh takes one frame
 * of input: it settles what is hovered, moves the carried piece, tests its fit in the cell under
 * the pointer, then handles clicks and fades. cells stores kind + 1 for a taken cell and 0 for a
 * free one, and must agree with the masks of the placed pieces. Once the board is full or the game
 * is skipped, finishing stops the input part and Refresh only plays the lit ending, returning true
 * when it is done.
 */
#include "game/minigames/bonfire/BonfireModel.h"

#include <algorithm>
#include <cmath>

namespace TheGame::Bonfire {

const char* const kSoundRotate = "sounds/scenes/ce_jungle_minigame/rotate";
const char* const kSoundPickup = "sounds/scenes/ce_jungle_minigame/pickup";
const char* const kSoundDrop = "sounds/scenes/ce_jungle_minigame/drop";
const char* const kSoundFail = "sounds/scenes/ce_jungle_minigame/fail";

// Mask index is row * 3 + column, with cell 4 as the piece's middle; the last two numbers are the
// column and row where that middle goes in the solution. The masks cover 5 + 4 + 3 + 5 + 4 + 4 =
// 25 cells, so the solution fills the board without overlap.
const std::array<PieceKind, kPieceCount> kPieces = {{
    {"z", {0, 0, 1, 1, 1, 1, 1, 0, 0}, 3, 2},
    {"t", {0, 1, 0, 1, 1, 0, 0, 1, 0}, 1, 2},
    {"l", {0, 0, 0, 0, 1, 1, 0, 1, 0}, 3, 0},
    {"p", {0, 0, 0, 1, 1, 1, 1, 0, 1}, 1, 0},
    {"o", {0, 0, 0, 1, 1, 0, 1, 1, 0}, 4, 3},
    {"g", {1, 0, 0, 1, 1, 1, 0, 0, 0}, 1, 4},
}};
// The index is the look number that piece.alpha also uses: 0 and 1 are the tray look plain and
// hovered, 3 and 4 the same on the board, 5 the carried and later lit look.
const std::array<const char*, 7> kLookSuffixes = {"_01", "_02", "_03", "_on_01", "_on_02", "_on_03", "_shadow"};

// A quarter turn about cell 4, which stays in place. The "t" mask {0,1,0, 1,1,0, 0,1,0} becomes
// {0,1,0, 1,1,1, 0,0,0}; four turns give the first mask again.
Mask TurnMask(const Mask& mask)
{
    Mask turned{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            turned[size_t(r * 3 + c)] = mask[size_t((2 - c) * 3 + r)];
    return turned;
}

namespace {

bool IsBoardLook(int32_t look)
{
    return look >= 3;
}

// Borders count as outside, so a point exactly between two cells is in neither.
bool Inside(VelkorEngine::Vector2 p, VelkorEngine::Vector2 min, VelkorEngine::Vector2 size)
{
    return p.x > min.x && p.x < min.x + size.x && p.y > min.y && p.y < min.y + size.y;
}

} // namespace

BonfireModel::BonfireModel(const BonfireGeometry& geometryIn) : geometry(geometryIn)
{
    MakePieces();
}

// Returns all pieces to a fresh state and starts their fade-in. A piece's kind equals its index in
// pieces, which Hover, Clicks and the board cells rely on.
void BonfireModel::MakePieces()
{
    held = -1;
    hovered = -1;
    for (int k = 0; k < kPieceCount; ++k) {
        Piece& piece = pieces[size_t(k)];
        piece = Piece{};
        piece.kind = k;
        piece.mask = kPieces[size_t(k)].mask;
        piece.fade = 1;
    }
}

// Switches the old look off and the new one on at full alpha. The shadow belongs to the tray
// looks, so it changes only when a piece crosses between tray and board looks. Asking for the
// current look does nothing, which leaves a running fade alone.
void BonfireModel::ShowLook(Piece& piece, int32_t look)
{
    if (look == piece.look)
        return;
    if (!IsBoardLook(piece.look) && IsBoardLook(look))
        piece.alpha[kShadow] = 0.0f;
    else if (IsBoardLook(piece.look) && !IsBoardLook(look))
        piece.alpha[kShadow] = 1.0f;
    piece.alpha[size_t(piece.look)] = 0.0f;
    piece.look = look;
    piece.alpha[size_t(look)] = 1.0f;
}

// Rebuilds the matrix of the current look only. To prepare several looks, callers must show each
// one in turn and call this after each.
void BonfireModel::RebuildTransform(Piece& piece)
{
    if (!IsBoardLook(piece.look))
        return;
    VelkorEngine::Vector2 size = geometry.boardLookSize[size_t(piece.kind)][size_t(piece.look - 3)];
    // Turning lowers the angle below 0, hence the fabs. Odd quarter turns swap the picture's long
    // and short sides, so the size gets its own correction factors.
    const long turns = std::lround(std::fabs(piece.angle) / kQuarterTurn);
    if (turns % 2 == 1) {
        size.x *= kTurnedWidth;
        size.y *= kTurnedHeight;
    }
    VelkorEngine::Matrix4 rotation;
    const float c = std::cos(piece.angle), s = std::sin(piece.angle);
    rotation[0] = c;
    rotation[1] = -s;
    rotation[4] = s;
    rotation[5] = c;
    VelkorEngine::Matrix4 scale;
    scale[0] = size.x;
    scale[5] = size.y;
    scale[10] = 0.0f;
    VelkorEngine::Matrix4 m = VelkorEngine::MakeTranslationMatrix(piece.centre.x, piece.centre.y, piece.centre.z);
    m = VelkorEngine::MultiplyMatrix4(m, rotation);
    m = VelkorEngine::MultiplyMatrix4(m, scale);
    // Read from the right: the unit quad is centred on 0, scaled, turned about its middle and
    // moved to the piece's centre.
    m = VelkorEngine::MultiplyMatrix4(m, VelkorEngine::MakeTranslationMatrix(-0.5f, -0.5f, 0.0f));
    piece.matrix[size_t(piece.look - 3)] = m;
}

void BonfireModel::ClearPreview()
{
    previewShown = false;
    preview.piece = -1;
    preview.cellAlpha.fill(0.0f);
    preview.red.fill(false);
    fits = false;
    pointerColumn = -1;
    pointerRow = -1;
}

// ClearPreview also sets the pointer cell to -1, so the next Refresh over the board sees a changed
// cell and runs FitTest for the new or turned mask. Until then fits stays false and nothing can be
// placed.
void BonfireModel::BuildPreview(int index)
{
    ClearPreview();
    const Piece& piece = pieces[size_t(index)];
    for (int k = 0; k < 9; ++k)
        preview.cellAlpha[size_t(k)] = piece.mask[size_t(k)] != 0 ? kPreviewCellAlpha : 0.0f;
    previewShown = true;
    preview.piece = index;
}

// Needs a valid preview.piece and red flags already cleared. It marks each mask cell that leaves
// the board or lands on a taken cell, and one such cell is enough to refuse. With "p" unturned at
// column 0, mask cells 3 and 6 fall off the left edge and turn red, while cell 0 is empty in the
// mask and does not count.
void BonfireModel::FitTest()
{
    const Piece& piece = pieces[size_t(preview.piece)];
    const int x = pointerColumn, r = pointerRow;
    fits = true;
    auto refuse = [&](int k) {
        if (piece.mask[size_t(k)] != 0) {
            preview.red[size_t(k)] = true;
            fits = false;
        }
    };
    if (x - 1 < 0)
        for (int k : {0, 3, 6})
            refuse(k);
    if (r - 1 < 0)
        for (int k : {0, 1, 2})
            refuse(k);
    if (x + 1 > 4)
        for (int k : {2, 5, 8})
            refuse(k);
    if (r + 1 > 4)
        for (int k : {6, 7, 8})
            refuse(k);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const int column = x - 1 + j, row = r - 1 + i;
            if (column < 0 || column > 4 || row < 0 || row > 4)
                continue;
            if (piece.mask[size_t(i * 3 + j)] != 0 && cells[size_t(row * 5 + column)] != 0)
                refuse(i * 3 + j);
        }
}

// Writes the piece into the board without testing the fit, so the caller must have had it from
// FitTest or use the solution. Row 0 lies at the greatest y: column 3, row 2 puts the centre at
// 3.5 cell widths and 2.5 cell heights from the origin.
void BonfireModel::PlacePiece(Piece& piece, int32_t x, int32_t r)
{
    const float w = geometry.cell.x, h = geometry.cell.y;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (piece.mask[size_t(i * 3 + j)] != 0) {
                const int column = x - 1 + j, row = r - 1 + i;
                if (column >= 0 && column <= 4 && row >= 0 && row <= 4)
                    cells[size_t(row * 5 + column)] = piece.kind + 1;
            }
    piece.centre = {geometry.origin.x + float(x) * w + w / 2.0f, geometry.origin.y + float(4 - r) * h + h / 2.0f, 0.0f};
    // Builds the matrices of all three board looks and ends on 3, the one to show. Hovering later
    // only switches to look 4 and needs its matrix ready.
    for (int32_t look : {4, 5, 3}) {
        ShowLook(piece, look);
        RebuildTransform(piece);
    }
    piece.hitCells.clear();
    for (int k = 0; k < 9; ++k)
        if (piece.mask[size_t(k)] != 0)
            piece.hitCells.push_back(k);
    // The corner of the 3 x 3 block with the smallest x and y, from which OverHitCells measures.
    piece.hitArea = {piece.centre.x - 1.5f * w, piece.centre.y - 1.5f * h};
}

bool BonfireModel::OverBoard(VelkorEngine::Vector2 pointer) const
{
    return Inside(pointer, geometry.origin, {geometry.cell.x * 5.0f, geometry.cell.y * 5.0f});
}

// Tests only the filled mask cells, so the empty corners of a piece's 3 x 3 block leave neighbours
// reachable. Mask row 0 has the greatest y: k = 0 gives (8 - 0) / 3 = 2 cells down the y axis, k =
// 8 gives 0.
bool BonfireModel::OverHitCells(const Piece& piece, VelkorEngine::Vector2 pointer) const
{
    for (int32_t k : piece.hitCells) {
        const VelkorEngine::Vector2 at = {piece.hitArea.x + float(k % 3) * geometry.cell.x,
                                          piece.hitArea.y + float((8 - k) / 3) * geometry.cell.y};
        if (Inside(pointer, at, geometry.cell))
            return true;
    }
    return false;
}

bool BonfireModel::BoardFull() const
{
    return std::none_of(cells.begin(), cells.end(), [](int32_t c) { return c == 0; });
}

void BonfireModel::Hover(const BonfireInput& input)
{
    if (held >= 0)
        return;
    auto under = [&](const Piece& piece) {
        return IsBoardLook(piece.look) ? OverHitCells(piece, input.pointer) : input.trayLookHover[size_t(piece.kind)];
    };
    // The hovered piece keeps the hover while the pointer stays on it, even if another piece is
    // under the pointer too.
    if (hovered >= 0 && under(pieces[size_t(hovered)]))
        return;
    if (hovered >= 0) {
        Piece& old = pieces[size_t(hovered)];
        if (old.look == 1 || old.look == 4)
            ShowLook(old, old.look - 1);
        hovered = -1;
    }
    for (Piece& piece : pieces) {
        const bool isUnder = under(piece);
        if (isUnder && (piece.look == 0 || piece.look == 3)) {
            ShowLook(piece, piece.look + 1);
            hovered = piece.kind;
            break;
        }
        // Also drops a hover look that hovered doesn't know of, such as one restored from a state
        // saved while hovering.
        if (!isUnder && (piece.look == 1 || piece.look == 4))
            ShowLook(piece, piece.look - 1);
    }
}

// Handles turning first, then picking up or returning to the tray, then placing. Only turning
// works with the right button; the rest needs a left press in this frame.
void BonfireModel::Clicks(const BonfireInput& input, bool overBoard)
{
    if (held >= 0 && ((input.leftPressed && input.buttonHover) || input.rightPressed)) {
        Piece& piece = pieces[size_t(held)];
        // Mask and angle must turn together: the mask decides which cells are taken, the angle
        // only how the picture stands.
        piece.mask = TurnMask(piece.mask);
        piece.angle -= kQuarterTurn;
        if (piece.angle <= kFullTurn)
            piece.angle = 0.0f;
        RebuildTransform(piece);
        BuildPreview(held);
        sounds.push_back(kSoundRotate);
    }
    if (!input.leftPressed)
        return;
    if (held < 0 && hovered >= 0) {
        held = hovered;
        Piece& piece = pieces[size_t(held)];
        ShowLook(piece, 5);
        piece.centre = {input.pointer.x, input.pointer.y, 0.0f};
        RebuildTransform(piece);
        BuildPreview(held);
        // Frees the cells the piece held, or it would block itself when put back where it was. A
        // piece from the tray holds none.
        for (int32_t& cell : cells)
            if (cell == piece.kind + 1)
                cell = 0;
        hovered = -1;
        sounds.push_back(kSoundPickup);
    } else if (held >= 0 && !overBoard && !input.buttonHover) {
        ClearPreview();
        // The mask and angle keep their turns in the tray, so the next pickup goes on from them.
        ShowLook(pieces[size_t(held)], 0);
        held = -1;
        hovered = -1;
        sounds.push_back(kSoundDrop);
    }
    if (!overBoard)
        return;
    if (fits && preview.piece >= 0) {
        // Placing comes before ClearPreview, which resets the piece index and pointer cell used
        // here.
        PlacePiece(pieces[size_t(preview.piece)], pointerColumn, pointerRow);
        held = -1;
        ClearPreview();
        sounds.push_back(kSoundDrop);
        if (BoardFull())
            Complete(false);
    } else {
        sounds.push_back(kSoundFail);
    }
}

// Only the current look fades, with the shadow alongside it for look 0. A fade that reaches either
// end sets itself to 0, and Refresh waits for that on all pieces.
void BonfireModel::Fades(float dt)
{
    for (Piece& piece : pieces) {
        if (piece.fade == 0)
            continue;
        float& alpha = piece.alpha[size_t(piece.look)];
        alpha = std::clamp(alpha + float(piece.fade) * kFadeRate * dt, 0.0f, 1.0f);
        if (piece.look == 0)
            piece.alpha[kShadow] = std::clamp(piece.alpha[kShadow] + float(piece.fade) * kFadeRate * dt, 0.0f, 1.0f);
        if (alpha <= 0.0f || alpha >= 1.0f)
            piece.fade = 0;
    }
}

void BonfireModel::LightUp(Piece& piece)
{
    // Refresh calls this on each still frame of the finish; the layer marks pieces already lit, so
    // their fade isn't started again.
    if (piece.carriedLayer == kLitLayer)
        return;
    // A solution by play is lit over the board looks, as its finish showed
    // it; a game reopened after that finish shows the same.
    if (!finishBySkip) {
        LightOverBoardLook(piece);
        return;
    }
    ShowLook(piece, 5);
    piece.carriedLayer = kLitLayer;
    piece.alpha[5] = 0.0f;
    piece.fade = 1;
}

void BonfireModel::LightOverBoardLook(Piece& piece)
{
    if (!IsBoardLook(piece.look))
        ShowLook(piece, 3);
    const int32_t before = piece.look;
    // Showing look 5 and going back leaves the earlier look at full alpha and look 5 at 0. Setting
    // piece.look directly afterwards avoids ShowLook, which would hide the earlier look.
    ShowLook(piece, 5);
    piece.carriedLayer = kLitLayer;
    piece.alpha[5] = 0.0f;
    ShowLook(piece, before);
    // The lit look fades in over the board look, which stays shown.
    piece.look = 5;
    piece.fade = 1;
}

// Clears the player's board first, since PlacePiece overwrites cells but frees none. The finish
// flags outlast SoftReset, and LightUp needs them afterwards.
void BonfireModel::Solve()
{
    SoftReset();
    for (Piece& piece : pieces) {
        const PieceKind& kind = kPieces[size_t(piece.kind)];
        piece.mask = kind.mask;
        pointerColumn = kind.solutionColumn;
        pointerRow = kind.solutionRow;
        preview.piece = piece.kind;
        PlacePiece(piece, kind.solutionColumn, kind.solutionRow);
    }
}

bool BonfireModel::Refresh(const BonfireInput& input)
{
    if (!finishing) {
        const bool overBoard = OverBoard(input.pointer);
        Hover(input);
        if (held >= 0) {
            Piece& piece = pieces[size_t(held)];
            piece.centre = {input.pointer.x, input.pointer.y, 0.0f};
            RebuildTransform(piece);
        }
        if (overBoard && previewShown) {
            preview.frameAlpha = 1.0f;
            // A pointer 3.4 cells along x and 1.2 along y from the origin gives cx = 3, cy = 1 and
            // so row 3, and the frame starts at (2, 0) cells. FitTest runs only when the cell
            // changes.
            const int32_t cx = int32_t((input.pointer.x - geometry.origin.x) / geometry.cell.x);
            const int32_t cy = int32_t((input.pointer.y - geometry.origin.y) / geometry.cell.y);
            if (cx != pointerColumn || 4 - cy != pointerRow) {
                preview.framePosition = {float(cx - 1) * geometry.cell.x, float(cy - 1) * geometry.cell.y};
                pointerColumn = cx;
                pointerRow = 4 - cy;
                preview.red.fill(false);
                FitTest();
            }
        } else if (!overBoard) {
            // Only hides the frame. The last fit result stays valid for a return to the same cell,
            // and Clicks doesn't use it while the pointer is off the board.
            preview.frameAlpha = 0.0f;
        }
        // Comes after the fit test, so a press is judged by the cell under the pointer in this
        // frame.
        Clicks(input, overBoard);
        if (input.buttonHover)
            button = input.leftDown ? 2 : 1;
        else if (button != 0)
            button = 0;
    }
    Fades(input.frameTime);
    const auto still = [this] {
        return std::all_of(pieces.begin(), pieces.end(), [](const Piece& p) { return p.fade == 0; });
    };
    if (!finishing || !still())
        return false;
    // After a skip the old looks have now faded out, and the solution is laid out unseen before it
    // is lit. A board filled by play is full already and keeps the player's layout.
    if (!BoardFull())
        Solve();
    for (Piece& piece : pieces)
        LightUp(piece);
    // False on the frame that starts the lit fade, true once it has ended and on each frame after
    // that, so the caller must act on it only once.
    return still();
}

void BonfireModel::Complete(bool bySkip)
{
    // A skip only starts the fade-out here; Refresh lays out the solution when the pieces are
    // still.
    if (bySkip) {
        for (Piece& piece : pieces)
            piece.fade = -1;
    } else {
        for (Piece& piece : pieces)
            if (piece.carriedLayer != kLitLayer)
                LightOverBoardLook(piece);
    }
    finishing = true;
    finishBySkip = bySkip;
}

// Leaves finishing and finishBySkip as they are, because Solve calls this in the middle of a
// finish.
void BonfireModel::SoftReset()
{
    ClearPreview();
    cells.fill(0);
    MakePieces();
}

BonfireSavedState BonfireModel::Save() const
{
    BonfireSavedState saved;
    saved.cells = cells;
    for (int k = 0; k < kPieceCount; ++k) {
        const Piece& piece = pieces[size_t(k)];
        PieceRecord& record = saved.pieces[size_t(k)];
        // Look 5 is a carried or lit piece. A carried one goes back to the tray, which agrees with
        // the cells it freed on pickup; a lit one gets its look from ShowFinished when the finish
        // is restored.
        record.look = piece.look == 5 ? 0 : piece.look;
        record.mask = piece.mask;
        record.centreX = piece.centre.x;
        record.centreY = piece.centre.y;
        record.angle = piece.angle;
        record.hitAreaX = piece.hitArea.x;
        record.hitAreaY = piece.hitArea.y;
    }
    saved.finishing = finishing;
    saved.finishBySkip = finishBySkip;
    return saved;
}

// Checks the whole state before changing anything, so a refused one leaves the model as it was.
// Looks and cell values serve as indices or piece numbers, and a non-finite float would spoil the
// matrices.
bool BonfireModel::Restore(const BonfireSavedState& saved)
{
    for (int32_t cell : saved.cells)
        if (cell < 0 || cell > kPieceCount)
            return false;
    for (const PieceRecord& record : saved.pieces) {
        if (record.look < 0 || record.look >= kLookCount)
            return false;
        for (int32_t bit : record.mask)
            if (bit != 0 && bit != 1)
                return false;
        for (float value : {record.centreX, record.centreY, record.angle, record.hitAreaX, record.hitAreaY})
            if (!std::isfinite(value))
                return false;
    }
    ClearPreview();
    cells = saved.cells;
    for (int k = 0; k < kPieceCount; ++k) {
        Piece& piece = pieces[size_t(k)];
        const PieceRecord& record = saved.pieces[size_t(k)];
        piece.mask = record.mask;
        piece.centre = {record.centreX, record.centreY, 0.0f};
        piece.angle = record.angle;
        piece.hitCells.clear();
        for (int i = 0; i < 9; ++i)
            if (piece.mask[size_t(i)] != 0)
                piece.hitCells.push_back(i);
        piece.hitArea = {record.hitAreaX, record.hitAreaY};
        // Matrices and hit cells aren't saved, so they are rebuilt from the mask, centre and
        // angle. The saved look is shown last.
        for (int32_t look : {4, 3, 5}) {
            ShowLook(piece, look);
            RebuildTransform(piece);
        }
        ShowLook(piece, record.look);
    }
    finishing = saved.finishing;
    finishBySkip = saved.finishBySkip;
    if (finishing)
        ShowFinished();
    return true;
}

void BonfireModel::ShowFinished()
{
    // A finish is kept only once it has played out (leaving a game plays
    // its ending to the end first); one cut short by the skip before its
    // solution was laid out is laid out here.
    if (finishBySkip && !BoardFull())
        Solve();
    // Sets the end of the lit fade directly, with no fade running, so the next Refresh reports the
    // finish as done. It must follow Solve, which remakes the pieces.
    for (Piece& piece : pieces) {
        // The skip's lit looks replace the board looks; a solution by play
        // is lit over them.
        piece.alpha.fill(0.0f);
        piece.alpha[3] = finishBySkip ? 0.0f : 1.0f;
        piece.alpha[5] = 1.0f;
        piece.look = 5;
        piece.carriedLayer = kLitLayer;
        piece.fade = 0;
    }
}

// ReadState takes the values back in exactly this order, so a change here needs the same change
// there.
void BonfireModel::WriteState(MiniGameCommon::StateWriter& writer) const
{
    const BonfireSavedState saved = Save();
    for (int32_t cell : saved.cells)
        writer.WriteInt32(cell);
    for (const PieceRecord& record : saved.pieces) {
        writer.WriteInt32(record.look);
        for (int32_t bit : record.mask)
            writer.WriteInt32(bit);
        writer.WriteFloat(record.centreX);
        writer.WriteFloat(record.centreY);
        writer.WriteFloat(record.angle);
        writer.WriteFloat(record.hitAreaX);
        writer.WriteFloat(record.hitAreaY);
    }
    writer.WriteBool(saved.finishing);
    writer.WriteBool(saved.finishBySkip);
}

void BonfireModel::ReadState(MiniGameCommon::StateReader& reader)
{
    // Read into a local first, so the model changes only if Restore accepts the whole state.
    BonfireSavedState saved;
    for (int32_t& cell : saved.cells)
        cell = reader.ReadInt32();
    for (PieceRecord& record : saved.pieces) {
        record.look = reader.ReadInt32();
        for (int32_t& bit : record.mask)
            bit = reader.ReadInt32();
        record.centreX = reader.ReadFloat();
        record.centreY = reader.ReadFloat();
        record.angle = reader.ReadFloat();
        record.hitAreaX = reader.ReadFloat();
        record.hitAreaY = reader.ReadFloat();
    }
    saved.finishing = reader.ReadByte() != 0;
    saved.finishBySkip = reader.ReadByte() != 0;
    if (!Restore(saved))
        throw MiniGameCommon::StateReadError();
}

} // namespace TheGame::Bonfire
