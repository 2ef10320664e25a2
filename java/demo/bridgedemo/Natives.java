package bridgedemo;

import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;

/** Calls a native method by name and hands on what it throws as it was thrown. */
final class Natives {
    private Natives() {}

    static Object call(Object target, String name, Object... args) throws Exception {
        for (Method method : target.getClass().getMethods()) {
            if (!method.getName().equals(name) || method.getParameterCount() != args.length) continue;
            try {
                return method.invoke(target, args);
            } catch (InvocationTargetException e) {
                Throwable cause = e.getCause();
                if (cause instanceof Exception) throw (Exception) cause;
                throw (Error) cause;
            }
        }
        throw new NoSuchMethodException(name);
    }
}
