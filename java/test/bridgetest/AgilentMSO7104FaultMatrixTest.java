package bridgetest;

import java.util.List;
import java.util.Set;
import tovid.tarsk.olem.k417.serbaun.agilent.AgilentMSO7104;

/** The fault matrix of the mso7104bridge, in a JVM of its own. */
class AgilentMSO7104FaultMatrixTest extends ScopeFaultMatrix {
    AgilentMSO7104FaultMatrixTest() {
        super("MSO7104", "MY47000001");
    }

    @Override
    Scope newScope() {
        AgilentMSO7104 mso = new AgilentMSO7104();
        return new Scope() {
            public boolean initialize() {
                return mso.nativeInitialize();
            }

            public void configure() throws tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException {
                mso.nativeConfigure();
            }

            public double[] getData(int channel) throws tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException {
                return mso.nativeGetData(channel);
            }

            public Object close() {
                return mso.nativeClose();
            }
        };
    }

    @Override
    List<String> closedByFailedInitialize() {
        return List.of("viClose", "viClose");
    }

    @Override
    Set<String> ignoredByTransfer() {
        return Set.of();
    }
}
