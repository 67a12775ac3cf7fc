/*
 * Assembles the engine's ShootWork by handing ShootWork::standard the machine's memory size, the
 * system clock and two callbacks, one for large previews and one for review tiles.
 */
#include "shoot/views/ShootSheetWork.h"

#include "platform/core/PhysicalMemory.h"
#include "platform/dispatch/Clock.h"

namespace kelmo::shoot {

ShootWork engineShootWork(std::shared_ptr<ShootRenderer> preview, std::shared_ptr<ShootRenderer> tiles) {
    // Each lambda holds its renderer by shared_ptr, so the renderer lives at least as long as the
    // callback.
    return ShootWork::standard(
        physicalMemoryBytes(), Clock::system(),
        [preview](const Frame& shot, const Grade& grade, const Engine::CubeLibrary& library,
                  const CancellationToken& cancel) { return preview->render(shot, grade, library, cancel); },
        [tiles](const Frame& shot, const std::optional<pixel::Image>& picture, double time, const Grade& grade,
                const Engine::CubeLibrary& library, const CancellationToken& cancel) {
            return tiles->thumbnail(shot, picture, time, grade, library, cancel);
        });
}

}  // namespace kelmo::shoot
