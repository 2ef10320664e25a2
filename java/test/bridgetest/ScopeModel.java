package bridgetest;

import java.util.List;
import java.util.Set;
import java.util.function.Supplier;

/**
 * What the tests know of the oscilloscope bridge under test, from its row of the bridge table
 * (cmake/Bridges.cmake): its instrument, its adapter, and what its fault matrix and long run need to know of
 * its dialogue.
 *
 * @param closeReturnsResult whether nativeClose returns whether both sessions closed, or nothing
 * @param closedByFailedInitialize what a failed nativeInitialize closes after the failing call
 * @param ignoredByTransfer the calls of a transfer whose status is not examined
 * @param transferCalls calls that a transfer makes at least maxNth times each, for the long run's faults
 */
record ScopeModel(String model, String serial, int channels, int points, Supplier<Scope> adapter,
        boolean closeReturnsResult, List<String> closedByFailedInitialize, Set<String> ignoredByTransfer, List<String> transferCalls, int maxNth) {
    static ScopeModel underTest() {
        BridgeTable.Row row = Bridge.row();
        if (row.scope() == null) throw new IllegalStateException(row.library() + " is no oscilloscope bridge");
        return new ScopeModel(row.model(), row.serial(), row.channels(), row.points(), row.scope(),
                row.traits().contains("close_returns_result"), row.closedByFailedInitialize(), row.ignoredByTransfer(),
                row.transferCalls(), row.maxNth());
    }

    Scope newScope() {
        return adapter.get();
    }
}
