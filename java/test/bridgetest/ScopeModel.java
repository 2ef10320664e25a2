package bridgetest;

import java.util.List;
import java.util.Set;
import java.util.function.Supplier;

/**
 * What the tests know of each oscilloscope bridge, by its model: its instrument, its adapter, and what its fault matrix and
 * long run need to know of its dialogue.
 *
 * @param closeReturnsResult whether nativeClose returns whether both sessions closed, or nothing
 * @param closedByFailedInitialize what a failed nativeInitialize closes after the failing call
 * @param ignoredByTransfer the calls of a transfer whose status is not examined
 * @param transferCalls calls that a transfer makes at least maxNth times each, for the long run's faults
 */
record ScopeModel(String model, String serial, int channels, int points, Supplier<Scope> adapter,
        boolean closeReturnsResult, List<String> closedByFailedInitialize, Set<String> ignoredByTransfer, List<String> transferCalls, int maxNth) {
    static final List<ScopeModel> ALL = List.of(
            // What a failed initialize opened stays open until nativeClose.
            new ScopeModel("TDS2012", "C010001", 2, 2500, TDS2012Scope::new, false, List.of(),
                    Set.of("viSetAttribute"), List.of("viQueryf", "viPrintf", "viFlush", "viScanf"), 3),
            new ScopeModel("MSO7104", "MY47000001", 4, 1000, MSO7104Scope::new, true,
                    List.of("viClose", "viClose"), Set.of(), List.of("viPrintf", "viQueryf", "viScanf"), 1));

    static ScopeModel underTest() {
        String name = Bridge.model();
        for (ScopeModel model : ALL) if (model.model.equals(name)) return model;
        throw new IllegalStateException(Bridge.library() + " is no oscilloscope bridge");
    }

    Scope newScope() {
        return adapter.get();
    }
}
